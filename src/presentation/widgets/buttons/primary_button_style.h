#pragma once

namespace zv {

class ThemedTextButton;
struct ThemeColors;

// The action a dialog proposes stands out in the accent colour; the other buttons keep the plain
// look. Called again on every theme change.
void applyPrimaryButtonStyle(ThemedTextButton& button, const ThemeColors& colors);

}  // namespace zv
