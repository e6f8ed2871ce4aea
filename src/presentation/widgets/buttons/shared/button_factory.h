/*
 * Offers the kit's buttons through static methods, so a caller picks a preset instead of filling a
 * parameter struct. Rarely changed settings sit in option structs, while callback, text or icon
 * remain plain arguments. The methods return the concrete button type, so its own setters stay
 * available after creation. The factory itself has no state.
 */
#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QMargins>
#include <QString>

#include "presentation/theme/theme_colors.h"
#include "presentation/widgets/buttons/action_button.h"
#include "presentation/widgets/buttons/dialog_themed_text_button.h"
#include "presentation/widgets/buttons/interactive_button.h"
#include "presentation/widgets/buttons/labeled_tool_button.h"
#include "presentation/widgets/buttons/themed_text_button.h"

namespace zv {

// Named arguments of the factory methods, with their defaults.
struct ButtonSvgActionOptions {
    // Left empty, it is passed on empty: the factory puts no number in its place and the button
    // settles its height.
    std::optional<int> height = std::nullopt;
    int iconSize = 42;
    bool isBackgroundTransparent = false;
    // Independent of isBackgroundTransparent: both flags go to ActionButton as given, and neither
    // sets the other here.
    bool useIconColorStates = false;
    std::optional<int> width = std::nullopt;
};

// The order of the fields matters to callers. C++20 designated initialisers must follow it, so
// {.iconSize = 30, .width = 60} compiles and the reverse does not. Moving a field can break such
// calls.
struct ButtonIconActionOptions {
    std::optional<int> height = std::nullopt;
    // Glyph buttons can choose their colour; createSvgActionButton has no such option and uses
    // white.
    QColor iconColor = Qt::white;
    int iconSize = 47;
    bool isBackgroundTransparent = false;
    bool isCircular = false;
    bool isDisabled = false;
    bool useIconColorStates = false;
    std::optional<int> width = std::nullopt;
};

// An empty optional means "not chosen", which differs from choosing nothing visible.
// QColor(Qt::transparent) is a chosen colour and reaches the button as such, as
// createPanelActionButton does for its disabled fill.
struct ButtonThemedTextOptions {
    std::optional<Qt::Alignment> alignment = std::nullopt;
    std::optional<QColor> backgroundfillColor = std::nullopt;
    std::optional<double> borderRadius = std::nullopt;
    std::optional<QColor> disabledBackgroundColor = std::nullopt;
    std::optional<int> fontSize = std::nullopt;
    std::optional<int> fontWeight = std::nullopt;
    std::optional<QColor> foregroundColor = std::nullopt;
    std::optional<int> height = std::nullopt;
    std::optional<QColor> hoverBackgroundColor = std::nullopt;
    bool isBackgroundTransparent = false;
    QString leadingIcon{};
    // In QMargins order: left, top, right, bottom.
    std::optional<QMargins> padding = std::nullopt;
    std::optional<QColor> pressedBackgroundColor = std::nullopt;
    std::optional<int> width = std::nullopt;
};

// Whether the toggle starts selected is not an option but a required argument of
// createSvgToggleButton.
struct ButtonSvgToggleOptions {
    int iconSize = 40;
    bool isDisabled = false;
    // Called with true on enter and false on leave. When empty, hovering is not reported, but the
    // button still changes its colour.
    std::function<void(bool)> onHovered{};
};

// Every button of the application, with its presets. Buttons are created without a parent
// unless one is given; the layout or parent they are put into owns them.
class ButtonFactory {
public:
    using Action = std::function<void()>;

    // The callback comes first here, while the glyph methods below take the icon name first.
    static ActionButton* createSvgActionButton(Action onPressed, const QString& svgName,
                                               ButtonSvgActionOptions options = {},
                                               QWidget* parent = nullptr);

    static ActionButton* createIconActionButton(const QString& icon, Action onPressed,
                                                ButtonIconActionOptions options = {},
                                                QWidget* parent = nullptr);

    // The options are taken by reference and copied, so one options object can serve several
    // buttons.
    static ThemedTextButton* createThemedTextButton(Action onPressed, const QString& text,
                                                    const ButtonThemedTextOptions& options = {},
                                                    QWidget* parent = nullptr);
    // A tools panel's row action: icon and text on the left, font 15, no background of its own.
    static ThemedTextButton* createPanelActionButton(Action onPressed, const QString& text,
                                                     const QString& leadingIcon, int width, int height,
                                                     QWidget* parent = nullptr);
    // 65 x 35, font 12, padding 6 / 4.
    static ThemedTextButton* createSmallThemedTextButton(Action onPressed, const QString& text,
                                                         bool isInitiallyHovered = false,
                                                         QWidget* parent = nullptr);
    // 95 x 45, font 15.
    static ThemedTextButton* createMediumThemedTextButton(Action onPressed, const QString& text,
                                                          QWidget* parent = nullptr);
    // 120 x 45, font 15.
    static ThemedTextButton* createLargeThemedTextButton(Action onPressed, const QString& text,
                                                         QWidget* parent = nullptr);

    // The callback receives the state after the toggle, so the owner need not track it. A later
    // setParams overrides the button's state when its isSelected differs from the one passed
    // before.
    static InteractiveButton* createSvgToggleButton(bool isSelected, const QString& svgName,
                                                    std::function<void(bool)> onPressed,
                                                    const QString& selectedSvgName,
                                                    ButtonSvgToggleOptions options = {},
                                                    QWidget* parent = nullptr);
    // The "view_in_ar" glyph in both states, size 50.
    static InteractiveButton* createIconToggleButton(bool isSelected, bool isDisabled,
                                                     std::function<void(bool)> onPressed,
                                                     QWidget* parent = nullptr);

    // The colours are copied into the button, which does not follow the theme by itself: on a
    // theme change call setColors on the result. An empty onPressed disables the button for good,
    // as its callback cannot be replaced.
    static LabeledToolButton* createIconLabeledToolButton(const QString& icon, Action onPressed,
                                                          const QString& label, const ThemeColors& colors,
                                                          QWidget* parent = nullptr);
    // The "camera" asset and the label "Camera Driver Installer".
    static LabeledToolButton* createSvgLabeledToolButton(Action onPressed, const ThemeColors& colors,
                                                         QWidget* parent = nullptr);

    // The height is fixed at 45, so the default size equals the medium text button's 95 x 45.
    // Unlike a labelled tool button, the result has setOnPressed for exchanging the callback
    // later.
    static DialogThemedTextButton* createDialogButtonStyleA(Action onPressed, const QString& text,
                                                            int width = 95, QWidget* parent = nullptr);
};

}  // namespace zv
