/*
 * Builds buttons by filling the parameter struct of one button class and returning a new widget,
 * or by delegating to a method that does so. Nothing is kept between calls, so two calls give two
 * independent buttons. Callbacks are taken by value and moved along, which means a method must not
 * use its onPressed again after handing it on.
 */
#include "presentation/widgets/buttons/shared/button_factory.h"

namespace zv {

ActionButton* ButtonFactory::createSvgActionButton(Action onPressed, const QString& svgName,
                                                   ButtonSvgActionOptions o, QWidget* parent) {
    ActionButtonParams p;
    p.svgName = svgName;
    p.onPressed = std::move(onPressed);
    p.iconSize = o.iconSize;
    // The SVG options offer no colour, circle or disabled flag, so white is fixed here and the
    // other two keep the defaults of ActionButtonParams.
    p.iconColor = Qt::white;
    p.isBackgroundTransparent = o.isBackgroundTransparent;
    p.useIconColorStates = o.useIconColorStates;
    p.width = o.width;
    p.height = o.height;
    return new ActionButton(std::move(p), parent);
}

ActionButton* ButtonFactory::createIconActionButton(const QString& icon, Action onPressed,
                                                    ButtonIconActionOptions o, QWidget* parent) {
    ActionButtonParams p;
    p.icon = icon;
    p.onPressed = std::move(onPressed);
    p.iconSize = o.iconSize;
    p.iconColor = o.iconColor;
    p.isBackgroundTransparent = o.isBackgroundTransparent;
    p.isCircular = o.isCircular;
    // Passed on separately from onPressed, so a button can be disabled while it still holds a
    // callback.
    p.isDisabled = o.isDisabled;
    p.useIconColorStates = o.useIconColorStates;
    p.width = o.width;
    p.height = o.height;
    return new ActionButton(std::move(p), parent);
}

ThemedTextButton* ButtonFactory::createPanelActionButton(Action onPressed, const QString& text,
                                                         const QString& leadingIcon, int width, int height,
                                                         QWidget* parent) {
    ButtonThemedTextOptions options;
    options.width = width;
    options.height = height;
    options.fontSize = 15;
    options.leadingIcon = leadingIcon;
    options.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    options.isBackgroundTransparent = true;
    // Set explicitly because an empty optional would leave the disabled fill to the button; the
    // row is to have no fill in that state either.
    options.disabledBackgroundColor = QColor(Qt::transparent);
    // The one place where this preset uses onPressed; all the rest travels in options.
    return createThemedTextButton(std::move(onPressed), text, options, parent);
}

// An option left unset is assigned too and empties the matching field, even if
// ThemedTextButtonParams gives it a starting value. The button therefore has to cope with empty
// fields. The small, medium and large presets differ here: they leave fields they do not name
// untouched.
ThemedTextButton* ButtonFactory::createThemedTextButton(Action onPressed, const QString& text,
                                                        const ButtonThemedTextOptions& o, QWidget* parent) {
    ThemedTextButtonParams p;
    p.text = text;
    p.onPressed = std::move(onPressed);
    p.alignment = o.alignment;
    p.backgroundfillColor = o.backgroundfillColor;
    p.borderRadius = o.borderRadius;
    p.disabledBackgroundColor = o.disabledBackgroundColor;
    p.fontSize = o.fontSize;
    p.fontWeight = o.fontWeight;
    p.foregroundColor = o.foregroundColor;
    p.height = o.height;
    p.hoverBackgroundColor = o.hoverBackgroundColor;
    p.isBackgroundTransparent = o.isBackgroundTransparent;
    p.leadingIcon = o.leadingIcon;
    p.padding = o.padding;
    p.pressedBackgroundColor = o.pressedBackgroundColor;
    p.width = o.width;
    // Not offered as an option; among the text button methods, createSmallThemedTextButton is the
    // one that lets the caller choose it.
    p.isInitiallyHovered = false;
    return new ThemedTextButton(std::move(p), parent);
}

ThemedTextButton* ButtonFactory::createSmallThemedTextButton(Action onPressed, const QString& text,
                                                             bool isInitiallyHovered, QWidget* parent) {
    ThemedTextButtonParams p;
    p.text = text;
    p.onPressed = std::move(onPressed);
    p.width = 65;
    p.height = 35;
    p.fontSize = 12;
    // QMargins takes left, top, right, bottom: 6 at the sides and 4 above and below, which leaves
    // 53 x 27 of the 65 x 35.
    p.padding = QMargins(6, 4, 6, 4);
    p.isInitiallyHovered = isInitiallyHovered;
    return new ThemedTextButton(std::move(p), parent);
}

ThemedTextButton* ButtonFactory::createMediumThemedTextButton(Action onPressed, const QString& text,
                                                              QWidget* parent) {
    ThemedTextButtonParams p;
    p.text = text;
    p.onPressed = std::move(onPressed);
    p.width = 95;
    p.height = 45;
    p.fontSize = 15;
    return new ThemedTextButton(std::move(p), parent);
}

ThemedTextButton* ButtonFactory::createLargeThemedTextButton(Action onPressed, const QString& text,
                                                             QWidget* parent) {
    ThemedTextButtonParams p;
    p.text = text;
    p.onPressed = std::move(onPressed);
    // The sole difference from the medium preset, which is 95 wide.
    p.width = 120;
    p.height = 45;
    p.fontSize = 15;
    return new ThemedTextButton(std::move(p), parent);
}

InteractiveButton* ButtonFactory::createSvgToggleButton(bool isSelected, const QString& svgName,
                                                        std::function<void(bool)> onPressed,
                                                        const QString& selectedSvgName,
                                                        ButtonSvgToggleOptions o, QWidget* parent) {
    InteractiveButtonParams p;
    // The selected name is used as given, with no fallback to svgName. For the same picture in
    // both states the caller passes the same name twice.
    p.svgNames = std::make_pair(svgName, selectedSvgName);
    p.onPressed = std::move(onPressed);
    // Moving is fine because o is this method's own copy; the fields read below are not affected.
    p.onHovered = std::move(o.onHovered);
    p.iconSize = o.iconSize;
    p.isDisabled = o.isDisabled;
    p.isSelected = isSelected;
    return new InteractiveButton(std::move(p), parent);
}

InteractiveButton* ButtonFactory::createIconToggleButton(bool isSelected, bool isDisabled,
                                                         std::function<void(bool)> onPressed,
                                                         QWidget* parent) {
    InteractiveButtonParams p;
    // With one glyph for both states the colour alone tells them apart: InteractiveButton draws
    // white at rest and the hover colour when selected.
    p.icons = std::make_pair(QStringLiteral("view_in_ar"), QStringLiteral("view_in_ar"));
    p.onPressed = std::move(onPressed);
    p.iconSize = 50;
    p.isDisabled = isDisabled;
    p.isSelected = isSelected;
    return new InteractiveButton(std::move(p), parent);
}

LabeledToolButton* ButtonFactory::createIconLabeledToolButton(const QString& icon, Action onPressed,
                                                              const QString& label, const ThemeColors& colors,
                                                              QWidget* parent) {
    // The second member, svgName, stays empty so that the glyph is drawn.
    return new LabeledToolButton(LabeledToolButton::Icon{icon, {}, 26}, std::move(onPressed), label, colors,
                                 parent);
}

LabeledToolButton* ButtonFactory::createSvgLabeledToolButton(Action onPressed, const ThemeColors& colors,
                                                             QWidget* parent) {
    // Here the glyph stays empty, since the asset name takes precedence anyway.
    return new LabeledToolButton(LabeledToolButton::Icon{{}, QStringLiteral("camera"), 26},
                                 std::move(onPressed), QStringLiteral("Camera Driver Installer"), colors,
                                 parent);
}

DialogThemedTextButton* ButtonFactory::createDialogButtonStyleA(Action onPressed, const QString& text,
                                                                int width, QWidget* parent) {
    // styleA takes the text before the callback. The 45 equals its default height and is written
    // out because parent follows it.
    return DialogThemedTextButton::styleA(text, std::move(onPressed), width, 45, parent);
}

}  // namespace zv
