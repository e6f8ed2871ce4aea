#pragma once

#include <QColor>
#include <QMetaType>
#include <QString>

namespace zv {

// The colour with its opacity (0..1) replaced.
QColor withOpacity(QColor color, double opacity);

// The colour roles of one named theme. Immutable value; compare with ==.
struct ThemeColors {
    QString name;  // display name, also the value stored under "selected_theme"
    QColor primaryColor;
    QColor overlayColor;
    double overlayOpacity = 0.15;
    QColor secondaryColor;
    QColor accentColor;
    QColor accentDarkColor;
    QColor buttonColor;
    QColor buttonHoverColor;
    QColor buttonPressedColor;
    QColor buttonDisabledColor;
    QColor textColor;

    // overlayColor at overlayOpacity: the fill of content sections.
    QColor contentSectionColor() const;
    // overlayColor at 0.3: the fill of title bars.
    QColor titleBarColor() const;

    bool operator==(const ThemeColors&) const = default;
};

// Colours used beside the theme's own, the same in every theme.
namespace KitColors {
inline const QColor accentOrange{0xF5, 0x63, 0x23};  // selection outlines, tooltips, check marks
inline const QColor disabledGrey{0x55, 0x60, 0x69};  // disabled icons and labels
}  // namespace KitColors

}  // namespace zv

Q_DECLARE_METATYPE(zv::ThemeColors)
