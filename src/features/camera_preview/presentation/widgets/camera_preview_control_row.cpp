/*
 * Builds the row once, in its constructor, as a horizontal layout without margins. The controls
 * sit between two equal stretches, and the fixed space at the right end offsets the frame rate at
 * the left.
 */
#include "features/camera_preview/presentation/widgets/camera_preview_control_row.h"

#include <QHBoxLayout>

#include "core/di/provider_container.h"
#include "features/camera_preview/di/main_preview_tools_controls_slot_provider.h"
#include "features/camera_preview/presentation/widgets/fps_display.h"
#include "features/camera_preview/presentation/widgets/settings_preview_controls.h"

namespace zv {

CameraPreviewControlRow::CameraPreviewControlRow(ProviderContainer& container, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("CameraPreviewControlRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    fps_ = new FpsDisplay(container);
    row->addWidget(fps_);
    row->addStretch(1);
    settings_ = new SettingsPreviewControls(container);
    row->addWidget(settings_);
    // The slot holds a factory that may be empty; then tools_ stays null and the layout gets
    // nothing for it.
    if (const auto& toolsControls = container.read(mainPreviewToolsControlsSlotProvider).create) {
        tools_ = toolsControls(container);
        row->addWidget(tools_);
    }
    row->addStretch(1);
    row->addSpacing(kBalanceWidth);
}

}  // namespace zv
