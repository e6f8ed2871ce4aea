/*
 * Builds the built-in colour themes from hex constants and looks them up by name. Each theme is a
 * function-local static, created on the first call that needs it, so no theme depends on the
 * start-up order of other files. The list holds copies of the themes, so themes should be compared
 * by value, not by address.
 */
#include "presentation/theme/predefined_themes.h"

namespace zv {

namespace {
// Takes 0xRRGGBB and gives an opaque colour: 0x003A66 becomes red 0, green 58, blue 102.
QColor rgb(unsigned v) { return QColor::fromRgb(QRgb(0xFF000000u | v)); }

ThemeColors make(const char* name, unsigned primary, unsigned secondary, unsigned accent, unsigned accentDark,
                 unsigned button, unsigned hover, unsigned pressed, unsigned disabled) {
    ThemeColors t;
    t.name = QString::fromLatin1(name);
    t.primaryColor = rgb(primary);
    t.overlayColor = rgb(0x242424);
    t.overlayOpacity = 0.15;
    t.secondaryColor = rgb(secondary);
    t.accentColor = rgb(accent);
    t.accentDarkColor = rgb(accentDark);
    t.buttonColor = rgb(button);
    t.buttonHoverColor = rgb(hover);
    t.buttonPressedColor = rgb(pressed);
    t.buttonDisabledColor = rgb(disabled);
    t.textColor = Qt::white;
    return t;
}
}  // namespace

const ThemeColors& PredefinedThemes::oceanBlue() {
    static const ThemeColors t =
        make("Ocean Blue", 0x003A66, 0x224E73, 0xF56323, 0xC44F1C, 0x2B6F9F, 0x347AA8, 0x215778, 0x3B5673);
    return t;
}

const ThemeColors& PredefinedThemes::dreamPurple() {
    static const ThemeColors t =
        make("Dream Purple", 0x4C266E, 0x6A1B9A, 0xAB47BC, 0x8E24AA, 0x9C47C9, 0xB55CE3, 0x6A1B9A, 0x67477A);
    return t;
}

const ThemeColors& PredefinedThemes::mountainGreen() {
    static const ThemeColors t = make("Mountain Green", 0x2E3D39, 0x394B46, 0x63935D, 0x486A44, 0x63935D,
                                      0x78AA70, 0x486A44, 0x4D614D);
    return t;
}

const QList<ThemeColors>& PredefinedThemes::allThemes() {
    static const QList<ThemeColors> all{oceanBlue(), dreamPurple(), mountainGreen()};
    return all;
}

const ThemeColors& PredefinedThemes::byName(const QString& name) {
    for (const auto& t : allThemes()) {
        if (t.name == name) return t;
    }
    // Reached for an empty or unknown name too, so callers can pass stored text unchecked.
    return oceanBlue();
}

}  // namespace zv
