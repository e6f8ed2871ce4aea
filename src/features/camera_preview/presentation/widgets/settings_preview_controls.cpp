/*
 * Builds the tool button row and the footer that belong to the Settings tab, and decides when they
 * show. Each widget follows the current workspace surface for its own visibility, while the row
 * also follows developer mode and the preview target for two of its buttons. Both register their
 * listeners first and then refresh once, so that the starting state is applied without waiting for
 * a change.
 */
#include "features/camera_preview/presentation/widgets/settings_preview_controls.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include "core/di/provider_container.h"
#include "features/camera_preview/di/camera_preview_controls_developer_mode_provider.h"
#include "features/camera_preview/presentation/providers/main_preview_adapters.h"
#include "features/camera_preview/presentation/widgets/bralix_ai_model_button.h"
#include "features/focus_assist/presentation/widgets/focus_assist_control_button.h"
#include "features/preview_overlay/presentation/widgets/grid_toggle_button.h"
#include "features/preview_overlay/presentation/widgets/grid_type_selector.h"
#include "features/preview_overlay/presentation/widgets/imu_data_stream_panel.h"
#include "features/preview_overlay/presentation/widgets/imu_toggle_button.h"
#include "features/preview_overlay/presentation/widgets/zoom_toggle_button.h"
#include "features/workspace_layout/presentation/providers/workspace_widget_setup_providers.h"

namespace zv {

namespace {

bool onSettingsSurface(ProviderContainer& c) {
    return c.read(currentWorkspaceSurfaceProvider).state() == WorkspaceSurfaceId::settings;
}

// The callback is copied into the listener and runs on changes of the surface; the caller makes
// the first refresh itself.
void followSettingsSurface(ProviderContainer& c, QWidget* widget, const std::function<void()>& refresh) {
    c.read(currentWorkspaceSurfaceProvider).listen(widget, [refresh](const auto&, const auto&) {
        refresh();
    });
}

// A widget not yet put anywhere is only ever hidden: shown without a parent it would open a window.
void showWhen(QWidget* widget, bool shown) {
    // With no parent yet, a widget that should show is left as it is. Qt then shows it together
    // with its later parent, unless it was explicitly hidden before, in which case the next
    // refresh after placing it does so.
    if (!shown) {
        widget->hide();
    } else if (widget->parentWidget()) {
        widget->show();
    }
}

}  // namespace

SettingsPreviewControls::SettingsPreviewControls(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("SettingsPreviewControls"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // These buttons are created without a parent; adding them to the row, which is already
    // installed on this widget, makes this widget their owner.
    grid_ = new GridToggleButton(container);
    focus_ = new FocusAssistControlButton(container);
    zoom_ = new ZoomToggleButton(container);
    row->addWidget(grid_);
    row->addWidget(focus_);
    row->addWidget(zoom_);
    aiModel_ = new BralixAiModelButton(container, this);
    row->addWidget(aiModel_);
    imu_ = new ImuToggleButton(container);
    row->addWidget(imu_);  // last in the row
    container.read(cameraPreviewControlsDeveloperModeProvider).listen(this, [this](bool, bool) {
        refresh();
    });
    container.read(currentPreviewTargetProvider).listen(this, [this](const auto&, const auto&) {
        refresh();
    });
    followSettingsSurface(container, this, [this] { refresh(); });
    refresh();
}

void SettingsPreviewControls::refresh() {
    const bool developer = container_.read(cameraPreviewControlsDeveloperModeProvider).state();
    const auto& target = container_.read(currentPreviewTargetProvider).state();
    const bool local = target && std::holds_alternative<LocalCameraPreviewTarget>(*target);
    // Hidden rather than destroyed: the focus button keeps switching focus assist off when the
    // stream ends, whether it shows or not.
    focus_->setVisible(local && developer);
    // Unlike the focus button, zoom needs no local camera, so it stays in developer mode with
    // another target or with none. The grid, AI model and IMU buttons are not switched from here.
    zoom_->setVisible(developer);
    showWhen(this, onSettingsSurface(container_));
}

SettingsPreviewFooter::SettingsPreviewFooter(ProviderContainer& container, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("SettingsPreviewFooter"));
    auto* stack = new QGridLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    // Both widgets share cell (0, 0) and differ only in alignment, so the selector is centred on
    // the full width, however wide the panel is. Where they overlap, the selector lies on top
    // because it is added second.
    stack->addWidget(new ImuDataStreamPanel(container), 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    stack->addWidget(new GridTypeSelector(container), 0, 0, Qt::AlignCenter);
    // The listener keeps this pointer after the constructor returns, so the container must outlive
    // the footer.
    ProviderContainer* c = &container;
    const auto refresh = [this, c] { showWhen(this, onSettingsSurface(*c)); };
    followSettingsSurface(container, this, refresh);
    refresh();
}

}  // namespace zv
