#pragma once

#include <QList>

#include "presentation/theme/theme_colors.h"

namespace zv {

class PredefinedThemes {
public:
    static const ThemeColors& oceanBlue();  // the default
    static const ThemeColors& dreamPurple();
    static const ThemeColors& mountainGreen();
    // The three themes in the order the selector lists them.
    static const QList<ThemeColors>& allThemes();
    // The theme of exactly this name (case matters); Ocean Blue when none matches.
    static const ThemeColors& byName(const QString& name);
};

}  // namespace zv
