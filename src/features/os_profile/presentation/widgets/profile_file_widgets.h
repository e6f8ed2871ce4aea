#pragma once

#include <QString>

class QWidget;

namespace zv {

class ThemedTextButton;

// A row button of the File panel: left-aligned text of size 15 after a leading icon, no background;
// disabled, its text and icon fade and no fill makes it look like a button to press.
ThemedTextButton* profileFileActionButton(const QString& text, const QString& icon, int width, int height,
                                          QWidget* parent);

}  // namespace zv
