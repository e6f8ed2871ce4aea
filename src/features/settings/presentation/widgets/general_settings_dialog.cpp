/*
 * Builds a dialog around one checkbox that decides whether the camera selection dialog appears at
 * start-up. A click on the box goes to LocalCameraSelectionDialogService, while the displayed
 * value comes from shouldShowLocalCameraSelectionDialogProvider, first at construction and then on
 * each change it reports. The container is used for as long as the dialog lives, so it has to
 * outlive it.
 */
#include "features/settings/presentation/widgets/general_settings_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "features/main_camera/presentation/providers/local_camera_startup_providers.h"
#include "features/main_camera/presentation/services/local_camera_selection_dialog_service.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/action_button.h"
#include "presentation/widgets/common/kit_marks.h"
#include "presentation/widgets/settings/settings_checkbox_option.h"

namespace zv {

GeneralSettingsDialog::GeneralSettingsDialog(ProviderContainer& container, QWidget* parent)
    : SettingsDialogBox(parent) {
    setObjectName(QStringLiteral("generalSettingsDialog"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 20);
    column->setSpacing(0);

    auto* titleBar = new QWidget(this);
    titleBar->setFixedHeight(60);
    auto* titleRow = new QHBoxLayout(titleBar);
    titleRow->setContentsMargins(12, 0, 0, 0);
    // In the theme's primary colour, as every dialog's title.
    auto* title =
        kitDialogLabel(QStringLiteral("General Settings"), KitDialogTextRole::title, 24, 600, titleBar);
    title->setObjectName(QStringLiteral("generalSettingsTitle"));
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    auto* close = settingsDialogCloseButton(this);
    close->setObjectName(QStringLiteral("generalSettingsCloseButton"));
    titleRow->addWidget(close);
    column->addWidget(titleBar);

    auto& shouldShow = container.read(shouldShowLocalCameraSelectionDialogProvider);
    // The callback runs long after the constructor has returned, so it captures this pointer by
    // value and not the reference parameter.
    ProviderContainer* ref = &container;
    option_ = new SettingsCheckboxOption(
        shouldShow.state(),
        [ref](bool ticked) {
            if (ticked) {
                LocalCameraSelectionDialogService::enableDialog(ref);
            } else {
                LocalCameraSelectionDialogService::disableDialog(ref);
            }
        },
        QStringLiteral("Show Camera Selection Dialog at startup"), this);
    option_->checkBox()->setObjectName(QStringLiteral("generalSettingsCheckbox"));
    option_->setMinimumHeight(40);
    column->addWidget(option_);
    // Sets the box from the provider's new value, so a choice changed elsewhere shows here without
    // reopening the dialog.
    shouldShow.listen(this, [this](const bool&, const bool& next) { option_->setValue(next); });

    // The base class starts with no valid border colour; the outline gets its colour from this
    // callback.
    bindTheme(this, [this](const ThemeColors& t) { setBorderColor(t.primaryColor); });
}

QCoro::Task<void> GeneralSettingsDialog::show(ProviderContainer& container, QWidget* context) {
    // The dialog is created without a parent; the helper either pushes it as a route or deletes it
    // when the context has no navigator.
    return showSettingsDialogRoute(new GeneralSettingsDialog(container), context,
                                   SettingsDialogOutsidePress::keepsOpen);
}

}  // namespace zv
