/*
 * Holds what the settings dialogs share: the coloured outline, the close control and the route
 * they are shown on. A dialog is closed by popping its own route, which in turn completes the task
 * that showSettingsDialogRoute returned.
 */
#include "features/settings/presentation/widgets/settings_dialog_box.h"

#include <qcoro/qcorotask.h>

#include "presentation/navigation/root_navigator.h"
#include "presentation/widgets/buttons/action_button.h"

namespace zv {

SettingsDialogBox::SettingsDialogBox(QWidget* parent) : KitDialogFrame(parent) {}

void SettingsDialogBox::setBorderColor(const QColor& color) {
    border_ = color;
    setOutline(color, kBorderWidth);
}

void SettingsDialogBox::closeDialog() {
    // Does nothing when the dialog is on no route or its route has already closed, so a repeated
    // call is harmless.
    if (auto* route = NavigatorRoute::of(this); route && route->isOpen()) route->navigator()->pop(route);
}

ActionButton* settingsDialogCloseButton(SettingsDialogBox* dialog) {
    return kitDialogPrimaryCloseButton([dialog] { dialog->closeDialog(); }, dialog);
}

QCoro::Task<void> showSettingsDialogRoute(QWidget* dialog, QWidget* context,
                                          SettingsDialogOutsidePress outside) {
    RootNavigator* navigator = RootNavigator::of(context);
    if (!navigator) {
        // The helper owns the dialog from the call on, so without a navigator it deletes it and
        // completes at once.
        delete dialog;
        co_return;
    }
    RouteOptions options;
    options.dismissOnPressOutside = outside == SettingsDialogOutsidePress::closes;
    options.dismissOnEscape = true;
    auto route = navigator->push(dialog, options);
    co_await std::move(route);
}

}  // namespace zv
