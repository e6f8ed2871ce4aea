#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace zv {

// One text style: family "Inter", pixel size, variable-font weight (100-900) and colour.
struct TextStyle {
    int size = 15;
    int weight = 500;
    QColor color;

    QFont font() const;
    TextStyle withColor(const QColor& c) const { return TextStyle{size, weight, c}; }
    // "font-family: Inter; font-size: 15px; font-weight: 500; color: #b5ccd8;" for style sheets.
    QString styleSheet() const;
    bool operator==(const TextStyle&) const = default;
};

// The fixed text styles and colours shared by every screen.
struct AppTheme {
    static constexpr const char* fontFamily = "Inter";
    static const TextStyle contentStyle;    // 15 / 500 / #B5CCD8
    static const TextStyle contentWhite;    // contentStyle in white
    static const TextStyle headerStyle;     // 17 / 700 / #B5CCD8
    static const TextStyle subheaderStyle;  // 16 / 600 / #003A66
    static const QColor disabledWhite;      // white at 0.3
};

}  // namespace zv
