/*
 * Stops the streaming local slots, configures the targets against one common list and starts the
 * streams again. The list travels through the steps as `working`: normalized before the stop,
 * replaced by the merged result once the targets are through, then handed to the full restart or
 * to the recovery. Recovery is limited to the slot indexes noted before the stop. A failure takes
 * one of two forms: a result with success false, which is returned, or an exception, which is
 * thrown again after the recovery.
 */
#include "features/simulation/grid/domain/usecases/configure_simulation_targets_with_local_restart_usecase.h"

#include <exception>
#include <utility>
#include <vector>

#include <QVariantList>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/simulation/grid/domain/services/simulation_slot_snapshot_service.h"
#include "features/simulation/grid/domain/usecases/configure_simulation_slot_usecase.h"
#include "features/simulation/grid/domain/usecases/stop_all_simulation_slots_usecase.h"
#include "features/simulation/grid/domain/usecases/stream_all_simulation_slots_usecase.h"

namespace zv {

namespace {
const QString kLocalRestartTag =
    QString::fromLatin1(ConfigureSimulationTargetsWithLocalRestartUseCase::kLogTag);
}  // namespace

QCoro::Task<ConfigureSimulationTargetsWithLocalRestartResult>
ConfigureSimulationTargetsWithLocalRestartUseCase::operator()(
    SimulationConfigType configType, std::optional<int> profileIndex, SimulationSlotList slotList,
    QList<SimulationSlotConfigurationTarget> targets) {
    // Noted before the stop, while the list still tells which local slots stream; the recovery has
    // no other record of them.
    const QSet<int> stopped = snapshots_.streamingLocalSlotIndexes(slotList);
    SimulationSlotList working = snapshots_.normalizeRestartSlots(slotList);
    // C++ forbids co_await inside a catch handler, so the exception is kept here and the recovery
    // runs after the block.
    std::exception_ptr failure;
    try {
        auto stopping = stopLocal_(slotList);
        co_await std::move(stopping);
        auto applying = applyTargets(working, configType, profileIndex, targets);
        ConfigureSimulationTargetsWithLocalRestartResult result = co_await std::move(applying);
        // From here on a recovery uses the merged list, so targets that succeeded restart with
        // their new configuration. If applyTargets throws, the list from before the batch is still
        // in place.
        working = result.slotList;
        if (result.success) {
            // An exception from this restart goes to the catch below as well, so a fully
            // configured batch can still end in recovery and an error.
            auto streaming = streamAll_(working);
            co_await std::move(streaming);
            co_return result;
        }
        auto recovering = recoverStoppedLocalSlots(working, stopped);
        co_await std::move(recovering);
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    auto recovering = recoverStoppedLocalSlots(working, stopped);
    co_await std::move(recovering);
    std::rethrow_exception(failure);
}

QCoro::Task<ConfigureSimulationTargetsWithLocalRestartResult>
ConfigureSimulationTargetsWithLocalRestartUseCase::applyTargets(
    SimulationSlotList working, SimulationConfigType configType, std::optional<int> profileIndex,
    QList<SimulationSlotConfigurationTarget> targets) {
    // All at once, each on its own slot and all against the same list; merged in target order.
    std::vector<QCoro::Task<ConfigureSimulationSlotResult>> runs;
    // A QCoro task starts running as soon as it is created: this loop launches the configurations,
    // and the next one only collects them, in target order whichever ends first.
    runs.reserve(targets.size());
    for (const auto& target : targets) {
        runs.push_back(configureSlot_(target.camera, configType, target.localDeviceIndex, profileIndex,
                                      target.slotIndex, working));
    }
    std::vector<ConfigureSimulationSlotResult> results;
    results.reserve(runs.size());
    for (auto& run : runs) {
        ConfigureSimulationSlotResult result = co_await std::move(run);
        results.push_back(std::move(result));
    }

    SimulationSlotList next = working;
    bool failed = false;
    std::optional<QString> error;
    for (const auto& result : results) {
        // The first failure's error is kept, yet the loop goes on so that later successes still
        // reach the list. If the second of three targets fails, the first and third are merged and
        // success is false.
        if (!result.success || !result.slot) {
            failed = true;
            if (!error) error = result.error;
            continue;
        }
        next = snapshots_.replaceSlot(snapshots_.normalizeRestartSlot(result.slot), next);
    }
    // A reported success is checked again on the merged list. A miss here, or a target without a
    // camera, fails the batch without setting an error, so success false can come with an empty
    // error.
    for (const auto& target : targets) {
        if (!target.camera || !snapshots_.hasAppliedConfiguration(*target.camera, configType, profileIndex,
                                                                  target.slotIndex, next)) {
            failed = true;
        }
    }
    co_return ConfigureSimulationTargetsWithLocalRestartResult{!failed,
                                                               snapshots_.normalizeRestartSlots(next), error};
}

QCoro::Task<> ConfigureSimulationTargetsWithLocalRestartUseCase::recoverStoppedLocalSlots(
    SimulationSlotList slotList, QSet<int> stopped) {
    if (stopped.isEmpty()) co_return;
    SimulationSlotList toRestart;
    QVariantList indexes;
    // A stopped slot that no longer holds a local camera in this list is left out.
    for (const auto& slot : slotList) {
        if (!slot || !stopped.contains(slot->slotIndex()) || !slot->camera() ||
            slot->camera()->cameraType() != CameraType::local) {
            continue;
        }
        toRestart.append(snapshots_.normalizeRestartSlot(slot));
        indexes.append(slot->slotIndex());
    }
    if (toRestart.isEmpty()) co_return;
    devLogWarning(QStringLiteral("Recovering local simulation streams after restart configuration failed"),
                  kLocalRestartTag, LogData{{QStringLiteral("slotIndexes"), indexes}});
    try {
        auto streaming = streamAll_(toRestart);
        co_await std::move(streaming);
    } catch (...) {
        // Logged and swallowed: the caller still has the batch's own failure to report, and an
        // exception from here would replace it.
        devLogError(QStringLiteral("Failed to recover stopped local simulation streams"), kLocalRestartTag,
                    errorText(std::current_exception()));
    }
}

}  // namespace zv
