#pragma once

#include <memory>
#include <variant>

#include <QString>

#include "features/camera_batch/domain/services/camera_batch_reducer.h"
#include "features/gmsl_link_margin/presentation/notifiers/gmsl_margin_batch_state.h"

namespace zv {

// Where the link-margin tool's batch differs from the firmware batch's (see CameraBatchReducer):
// a failed camera counts as tested and fails the batch only at its end, a gone or unpreparable
// camera reads as failed, and a row keeps its selection until the user or a flash takes it.
struct GmslMarginBatchRules {
    using State = GmslMarginBatchState;
    static constexpr GmslMarginBatchStatus kStartStatus = GmslMarginBatchStatus::preparing;
    static constexpr GmslMarginCameraPrepareStatus kGonePrepareStatus = GmslMarginCameraPrepareStatus::failed;
    static constexpr GmslMarginCameraTaskStatus kUnusableTaskStatus = GmslMarginCameraTaskStatus::failed;
    static constexpr bool kTaskFailureFailsBatch = false;
    static constexpr bool kTaskFailureCountsAsCompleted = true;
    static constexpr bool kPutDropsUnselectable = false;
    static bool isActive(const State& state) { return state.isBatchActive(); }
    static bool selectable(const GmslMarginCameraRow& row) { return row.canSelect(); }
    // A row that can no longer be selected cannot be toggled either.
    static bool mayToggle(const GmslMarginCameraRow& row, bool) { return row.canSelect(); }
};

using GmslMarginBatchReducer = CameraBatchReducer<GmslMarginBatchRules>;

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

GmslMarginBatchState reduceGmslMarginBatch(GmslMarginBatchState state, const GmslMarginStateEvent& event);

}  // namespace zv
