#pragma once

#include <memory>
#include <variant>

#include <QString>

#include "features/camera_batch/domain/events/camera_batch_events.h"
#include "features/gmsl_link_margin/presentation/state/gmsl_margin_batch_state.h"

namespace zv {

// The run count of the next batch: 1..5, nothing else and nothing while a batch is active.
struct GmslMarginIterationSet {
    int iteration = 1;
};
// A camera the tool opened for the test.
struct GmslMarginCameraPrepared {
    QuorbelDiscoveredDevice device;
    GmslMarginCameraTarget target;
    ZnCameraInterfaceType interfaceType = ZnCameraInterfaceType::unknown;
};
// The main camera, shown and not opened until a batch takes it.
struct GmslMarginMainCameraDeferred {
    QuorbelDiscoveredDevice device;
    std::shared_ptr<const PreparedLocalCamera> camera;
    // The session that holds its handle.
    QString sessionId;
};
// A camera the firmware batch is flashing: left alone, and out of the selection.
struct GmslMarginFirmwareUpdating {
    QuorbelDiscoveredDevice device;
};
// A deferred main camera that the starting batch opens.
struct GmslMarginCameraReopening {
    QString devicePath;
};
// A camera's test gave its result.
struct GmslMarginTaskResult {
    QString devicePath;
    GmslMarginResult result;
    bool simulated = false;
};

using GmslMarginStateEvent =
    std::variant<CameraBatchEvent<GmslMarginCameraRow>, GmslMarginIterationSet, GmslMarginCameraPrepared,
                 GmslMarginMainCameraDeferred, GmslMarginFirmwareUpdating, GmslMarginCameraReopening,
                 GmslMarginTaskResult>;

// The tool's state after one event (see CameraBatchReducer).
GmslMarginBatchState reduceGmslMarginBatch(GmslMarginBatchState state, const GmslMarginStateEvent& event);

}  // namespace zv
