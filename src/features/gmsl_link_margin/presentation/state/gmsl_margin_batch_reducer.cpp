/*
 * Computes the tool's next state from the current one and a single event. Events common to camera
 * batches go to the shared reducer, configured here with this tool's rules, which also places and
 * changes rows for the tool's own events. The code around it adds what only this tool has: the run
 * count, the camera target, the test results and the choice of the result to show first.
 */
#include "features/gmsl_link_margin/presentation/state/gmsl_margin_batch_reducer.h"

#include "features/camera_batch/domain/services/camera_batch_reducer.h"
#include "features/gmsl_link_margin/domain/entities/gmsl_margin_failures.h"

namespace zv {

namespace {

namespace gmslTexts = gmsl_margin_row_texts;
using GmslRow = GmslMarginCameraRow;

// Gives the shared reducer the same selection rule that the view models read from canSelect().
bool gmslRowSelectable(const GmslRow& row) { return row.canSelect(); }

// Where the link-margin tool's batch differs from the firmware batch's: a failed camera counts as
// tested and fails the batch only at its end, a gone or unpreparable camera reads as failed, a
// row that can no longer be selected cannot be unselected either, and a row keeps its selection
// until the user or a flash takes it.
const CameraBatchReducer<GmslMarginBatchState> kGmslReducer({
    .startStatus = GmslMarginBatchStatus::preparing,
    .gonePrepareStatus = GmslMarginCameraPrepareStatus::failed,
    .unusableTaskStatus = GmslMarginCameraTaskStatus::failed,
    .taskFailure = CameraBatchTaskFailure::countsAsCompleted,
    .selectable = &gmslRowSelectable,
    .unselectingNeedsSelectable = true,
    .putDropsUnselectable = false,
});

// A camera that is not GMSL still gets a ready or deferred row. This text tells the user why
// canSelect() refuses it.
QString gmslStatusText(const GmslMarginCameraTarget& target, const QString& gmslText) {
    return target.isGmslCamera ? gmslText : gmsl_margin_texts::kNotGmslCamera;
}

QString gmslResultText(const GmslMarginResult& result, bool simulated) {
    return (result.overallPasses() ? gmslTexts::kPass : gmslTexts::kFail) +
           (simulated ? gmslTexts::kSimulatedSuffix : QString());
}

struct GmslMarginApply {
    // Refers to the state being reduced, so each overload changes it in place.
    GmslMarginBatchState& s;

    void operator()(const CameraBatchEvent<GmslRow>& e) {
        // The shared rules run first and their result is assigned back, so the steps below work on
        // the rows as those rules left them.
        s = kGmslReducer.reduce(std::move(s), e);
        // Forgetting the old choice lets the first result of the new batch take its place.
        if (std::holds_alternative<CameraBatchStarted>(e)) s.activeResultDevicePath.reset();
        if (const auto* queued = std::get_if<CameraBatchQueued>(&e)) {
            // Only the queued cameras lose their last result. With results on A and B, queueing B
            // alone clears B and leaves A as it was.
            for (GmslRow& row : s.rows) {
                if (!queued->devicePaths.contains(row.devicePath)) continue;
                row.result.reset();
                row.isSimulatedResult = false;
            }
        }
    }
    void operator()(const GmslMarginIterationSet& e) {
        // A value out of range is ignored, not clamped: 6 leaves a count of 3 at 3.
        if (s.isBatchActive() || e.iteration < 1 || e.iteration > 5) return;
        s.iteration = e.iteration;
    }
    void operator()(const GmslMarginCameraPrepared& e) {
        GmslRow row;
        row.deviceName = e.target.deviceName;
        row.devicePath = e.target.devicePath;
        row.index = e.device.index;
        row.prepareStatus = GmslMarginCameraPrepareStatus::ready;
        row.interfaceType = e.interfaceType;
        row.target = e.target;
        row.statusMessage = gmslStatusText(e.target, camera_batch_texts::kReady);
        kGmslReducer.putRow(s, std::move(row));
    }
    void operator()(const GmslMarginMainCameraDeferred& e) {
        // The event must carry a camera, since it is dereferenced at once.
        const PreparedLocalCamera& camera = *e.camera;
        GmslMarginCameraTarget target{e.camera, camera.devicePath(), camera.name(), e.sessionId,
                                      camera.capabilities().isGmsl2};
        GmslRow row;
        row.deviceName = camera.name();
        row.devicePath = e.device.devicePath;
        row.index = e.device.index;
        row.interfaceType = camera.interfaceType();
        // The text depends on the target, so it has to be made before the target is moved into the
        // row.
        row.statusMessage = gmslStatusText(target, gmslTexts::kDeferred);
        row.target = std::move(target);
        row.prepareStatus = GmslMarginCameraPrepareStatus::deferred;
        kGmslReducer.putRow(s, std::move(row));
    }
    void operator()(const GmslMarginFirmwareUpdating& e) {
        GmslRow row = CameraBatchReducer<GmslMarginBatchState>::preparingRow(e.device);
        row.prepareStatus = GmslMarginCameraPrepareStatus::firmwareUpdating;
        row.statusMessage = gmslTexts::kFirmwareUpdating;
        kGmslReducer.putRow(s, std::move(row));
        // The reducer is set not to drop unselectable rows from the selection when they are put,
        // so the path is taken out here.
        s.selectedDevicePaths.remove(e.device.devicePath);
    }
    void operator()(const GmslMarginCameraReopening& e) {
        // Without a target the row cannot be selected until the camera is prepared again. The
        // selection itself is not touched here, so the starting batch does not lose the camera by
        // this step.
        kGmslReducer.changeRow(s, e.devicePath, [](GmslRow& row) {
            row.prepareStatus = GmslMarginCameraPrepareStatus::preparing;
            row.taskStatus = GmslMarginCameraTaskStatus::idle;
            row.progress = 0;
            row.interfaceType.reset();
            row.target.reset();
            row.statusMessage = camera_batch_texts::kPreparing;
        });
    }
    void operator()(const GmslMarginTaskResult& e) {
        // A measured FAIL is also reported as a completed task. The verdict lives in the status
        // text and in the result stored below, not in the task status.
        s = kGmslReducer.reduce(
            std::move(s), CameraBatchTaskCompleted{e.devicePath, gmslResultText(e.result, e.simulated)});
        kGmslReducer.changeRow(s, e.devicePath, [&](GmslRow& row) {
            row.result = e.result;
            row.isSimulatedResult = e.simulated;
        });
        // Only the first result of a batch is remembered: if A finishes before B, this stays at A.
        if (!s.activeResultDevicePath) s.activeResultDevicePath = e.devicePath;
    }
};

}  // namespace

GmslMarginBatchState reduceGmslMarginBatch(GmslMarginBatchState state, const GmslMarginStateEvent& event) {
    // The visitor works on the by-value parameter, so the caller's own state changes only if it
    // assigns what is returned.
    std::visit(GmslMarginApply{state}, event);
    return state;
}

}  // namespace zv
