/*
 * Fills three slots of the main preview with factories from the capture tools, which leaves the
 * preview code without a dependency on them. Two slots yield the snapshot and recording sinks as
 * the general sink type; the third yields a factory for the control row. The lambdas capture
 * nothing and work on the container they are handed.
 */
#include "app/workspace/capture_tools_composition.h"

#include "core/di/provider_container.h"
#include "features/camera_preview/di/main_preview_capture_sink_providers.h"
#include "features/camera_preview/di/main_preview_tools_controls_slot_provider.h"
#include "features/capture_tools/data/services/main_preview_recording_frame_sink.h"
#include "features/capture_tools/data/services/main_preview_snapshot_frame_sink.h"
#include "features/capture_tools/di/capture_tools_providers.h"
#include "features/capture_tools/presentation/widgets/capture_tool_feedback_listener.h"

namespace zv {

void composeCaptureTools(ProviderContainer& container) {
    // shared: a running stream keeps its sinks until its session is released, which may be after the
    // container has ended.
    container.overrideFactory<LocalCameraFrameSink>(
        mainPreviewSnapshotSinkSlotProvider, [](ProviderContainer& c) {
            return std::shared_ptr<LocalCameraFrameSink>(c.readShared(mainPreviewSnapshotFrameSinkProvider));
        });
    container.overrideFactory<LocalCameraFrameSink>(
        mainPreviewRecordingSinkSlotProvider, [](ProviderContainer& c) {
            // Converting to the base type keeps shared ownership, so the slot and the concrete
            // provider refer to the same sink.
            return std::shared_ptr<LocalCameraFrameSink>(c.readShared(mainPreviewRecordingFrameSinkProvider));
        });
    container.overrideFactory<MainPreviewToolsControlsFactory>(
        mainPreviewToolsControlsSlotProvider, [](ProviderContainer&) {
            auto factory = std::make_unique<MainPreviewToolsControlsFactory>();
            // The slot holds a factory instead of a widget, so each call builds a new control row.
            factory->create = [](ProviderContainer& c) -> QWidget* {
                return new CaptureToolsPreviewControls(c);
            };
            return factory;
        });
}

}  // namespace zv
