/*
 * Stops the streaming slots of a list, either all of them or only those with a local camera. Both
 * use cases hand their list to stopStreamingSlots, which calls the single-slot stop for each match
 * and then awaits the collected tasks in list order. A QCoro task runs at once up to its first
 * suspension, so calling the stop already sets it going.
 */
#include "features/simulation/grid/domain/usecases/stop_all_simulation_slots_usecase.h"

#include <utility>
#include <vector>

#include "core/utils/app_logger.h"
#include "features/simulation/grid/domain/usecases/stop_simulation_slot_stream_usecase.h"

namespace zv {

namespace {

// Every stop starts before the first is awaited, so they run side by side.
QCoro::Task<> stopStreamingSlots(StopSimulationSlotStreamUseCase* stop, SimulationSlotList slotList,
                                 bool localOnly) {
    std::vector<QCoro::Task<>> stops;
    for (const auto& entity : slotList) {
        const auto* streaming = dynamic_cast<const StreamingSimulationSlot*>(entity.get());
        if (streaming == nullptr) continue;
        // A streaming slot without a camera does not count as local: the local-only run leaves it
        // alone, while the full run still stops it.
        if (localOnly && (!streaming->camera() || streaming->camera()->cameraType() != CameraType::local)) {
            continue;
        }
        stops.push_back((*stop)(*streaming));
    }
    for (auto& task : stops) co_await std::move(task);
}

}  // namespace

QCoro::Task<> StopAllSimulationSlotsUseCase::operator()(SimulationSlotList slotList) {
    devLogInfo(QStringLiteral("Stopping streaming for all cameras"),
               QStringLiteral("StopAllSimulationSlotsUseCase"));
    auto stopping = stopStreamingSlots(&stop_, std::move(slotList), false);
    co_await std::move(stopping);
}

QCoro::Task<> StopLocalSimulationSlotsUseCase::operator()(SimulationSlotList slotList) {
    devLogInfo(QStringLiteral("Stopping streaming for local simulation cameras"),
               QStringLiteral("StopLocalSimulationSlotsUseCase"));
    auto stopping = stopStreamingSlots(&stop_, std::move(slotList), true);
    co_await std::move(stopping);
}

}  // namespace zv
