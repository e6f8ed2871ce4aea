/*
 * Brings the configured slots of a list to streaming. The first loop sorts them into local slots
 * and Bralix slots, the latter paired with their own restart flag, and reads pending format
 * changes from the session store. Which slots restart is settled before the first stop, and the
 * start phase uses the same answers, so a slot stopped for a restart is also considered for a
 * start. The slot entities stay those passed in; results of the phases come back only as the sets
 * of slots whose format failed.
 */
#include "features/simulation/grid/domain/usecases/stream_all_simulation_slots_usecase.h"

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <QVariantList>
#include <QVariantMap>

#include "core/utils/app_logger.h"
#include "features/simulation/grid/domain/services/simulation_slot_session_store_impl.h"
#include "features/simulation/grid/domain/usecases/apply_simulation_slot_stream_format_usecase.h"
#include "features/simulation/grid/domain/usecases/start_simulation_slot_stream_usecase.h"
#include "features/simulation/grid/domain/usecases/stop_simulation_slot_stream_usecase.h"
#include "features/simulation/grid/domain/utils/simulation_camera_identity.h"

namespace zv {

namespace {

const QString kStreamAllTag = QString::fromLatin1(StreamAllSimulationSlotsUseCase::kLogTag);

using ConfiguredSlot = std::shared_ptr<const ConfiguredSimulationSlot>;

bool isBralixSlot(const ConfiguredSimulationSlot& slot) {
    // A slot without a camera is not Bralix and is therefore handled with the local ones.
    return slot.camera() && slot.camera()->cameraType() == CameraType::bralix;
}

// The slot to start: a ready slot itself, a streaming one turned ready when it is to restart.
std::optional<ReadySimulationSlot> readySlotToStart(const ConfiguredSimulationSlot& slot, bool restart) {
    if (const auto* streaming = dynamic_cast<const StreamingSimulationSlot*>(&slot)) {
        // A running stream that is not to restart gives nothing, which keeps it from being started
        // a second time.
        if (!restart) return std::nullopt;
        return streaming->toReady();
    }
    if (const auto* ready = dynamic_cast<const ReadySimulationSlot*>(&slot)) return *ready;
    return std::nullopt;
}

// Applies every slot's format side by side; the slots whose application answered false.
QCoro::Task<std::set<int>> applyFormats(ApplySimulationSlotStreamFormatUseCase* apply,
                                        std::vector<ConfiguredSlot> toApply) {
    // Calling apply for every slot before awaiting any lets the applications overlap. Both vectors
    // keep the same order, so applications[i] belongs to toApply[i].
    std::vector<QCoro::Task<bool>> applications;
    applications.reserve(toApply.size());
    for (const auto& slot : toApply) applications.push_back((*apply)(slot));
    std::set<int> failed;
    for (std::size_t i = 0; i < applications.size(); ++i) {
        const bool applied = co_await std::move(applications[i]);
        if (!applied) failed.insert(toApply[i]->slotIndex());
    }
    co_return failed;
}

}  // namespace

bool StreamAllSimulationSlotsUseCase::hasPendingFormatChange(int slotIndex) const {
    const auto session = sessionStore_.get(slotIndex);
    // A slot without a session counts as having no pending change.
    return session && session->hasPendingFormatChange();
}

QCoro::Task<> StreamAllSimulationSlotsUseCase::operator()(SimulationSlotList slotList,
                                                          std::set<int> restartSlots) {
    devLogInfo(QStringLiteral("Starting streaming for all cameras"), kStreamAllTag);

    std::vector<ConfiguredSlot> localSlots;
    std::vector<std::pair<ConfiguredSlot, bool>> bralixPlans;  // slot, restart
    QVariantList described;
    bool anyLocalStreaming = false;
    bool anyLocalPending = false;
    for (const auto& entity : slotList) {
        auto configured = std::dynamic_pointer_cast<const ConfiguredSimulationSlot>(entity);
        // Entities that are not configured slots drop out here and take part in no phase.
        if (!configured) continue;
        const bool bralix = isBralixSlot(*configured);
        described.append(QVariantMap{
            {QStringLiteral("slotIndex"), configured->slotIndex()},
            {QStringLiteral("status"),
             configured->isStreaming() ? QStringLiteral("streaming") : QStringLiteral("ready")},
            {QStringLiteral("cameraType"), bralix ? QStringLiteral("bralix") : QStringLiteral("local")},
            {QStringLiteral("cameraId"),
             configured->camera() ? simulationCameraId(*configured->camera()) : QString()}});
        if (bralix) {
            // Bralix slots restart one by one: only the slot's own pending change or its entry in
            // restartSlots counts, and only while it streams. This must be worked out before
            // configured is moved from below.
            const bool restart =
                configured->isStreaming() && (hasPendingFormatChange(configured->slotIndex()) ||
                                              restartSlots.count(configured->slotIndex()) != 0);
            bralixPlans.emplace_back(std::move(configured), restart);
        } else {
            anyLocalStreaming = anyLocalStreaming || configured->isStreaming();
            // Ready slots count here as well, so a pending change on a slot that is not streaming
            // can also cause the shared restart.
            anyLocalPending = anyLocalPending || hasPendingFormatChange(configured->slotIndex());
            localSlots.push_back(std::move(configured));
        }
    }
    // Local streams restart together: one local slot's format change restarts every streaming one.
    const bool localRestart = anyLocalStreaming && anyLocalPending;
    devLogInfo(QStringLiteral("Prepared configured simulation slots"), kStreamAllTag,
               LogData{{QStringLiteral("slots"), described}});

    // A lost local stream restarts on its own; the others keep streaming.
    auto restartsLocal = [&](const ConfiguredSimulationSlot& slot) {
        return localRestart || restartSlots.count(slot.slotIndex()) != 0;
    };
    std::vector<QCoro::Task<>> stops;
    for (const auto& slot : localSlots) {
        const auto* streaming = dynamic_cast<const StreamingSimulationSlot*>(slot.get());
        if (streaming != nullptr && restartsLocal(*slot)) stops.push_back(stop_(*streaming));
    }
    for (const auto& [slot, restart] : bralixPlans) {
        const auto* streaming = dynamic_cast<const StreamingSimulationSlot*>(slot.get());
        if (restart && streaming != nullptr) stops.push_back(stop_(*streaming));
    }
    // The single-slot stop reports its failure as an event, so a stop that failed this way does
    // not keep the slot from the format and start phases.
    for (auto& task : stops) co_await std::move(task);

    std::vector<ConfiguredSlot> bralixSlots;
    bralixSlots.reserve(bralixPlans.size());
    // The restart flag is dropped here: formats are applied to all Bralix slots, including streams
    // that keep running.
    for (const auto& plan : bralixPlans) bralixSlots.push_back(plan.first);
    auto localApplying = applyFormats(&applyFormat_, localSlots);
    auto bralixApplying = applyFormats(&applyFormat_, bralixSlots);
    // Both groups were set going above, so local and Bralix slots overlap although the results are
    // awaited one after the other.
    const std::set<int> localFailed = co_await std::move(localApplying);
    const std::set<int> bralixFailed = co_await std::move(bralixApplying);

    std::vector<QCoro::Task<>> starts;
    for (const auto& slot : localSlots) {
        // A slot whose format could not be applied is not started. If it was stopped above for a
        // restart, this run leaves it stopped.
        if (localFailed.count(slot->slotIndex()) != 0) continue;
        // The entity still dates from before the stop, so a restarting slot is seen as streaming
        // here and needs the restart answer to be turned ready.
        if (auto ready = readySlotToStart(*slot, restartsLocal(*slot)))
            starts.push_back(start_(std::move(*ready)));
    }
    for (const auto& [slot, restart] : bralixPlans) {
        if (bralixFailed.count(slot->slotIndex()) != 0) continue;
        if (auto ready = readySlotToStart(*slot, restart)) starts.push_back(start_(std::move(*ready)));
    }
    for (auto& task : starts) co_await std::move(task);
}

}  // namespace zv
