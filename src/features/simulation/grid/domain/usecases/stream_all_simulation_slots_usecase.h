#pragma once

#include <set>

#include <qcoro/qcorotask.h>

#include "features/simulation/grid/domain/entities/simulation_slot_entity.h"

namespace zv {

class ApplySimulationSlotStreamFormatUseCase;
class SimulationSlotSessionStoreImpl;
class StartSimulationSlotStreamUseCase;
class StopSimulationSlotStreamUseCase;

// The one road by which slots start streaming: stops the slots whose format changed or that are to
// restart, applies every configured slot's format, then starts every slot that is ready. Each phase ends
// before the next begins; within a phase the slots run side by side. Effects reach the grid only as events.
class StreamAllSimulationSlotsUseCase {
public:
    static constexpr const char* kLogTag = "StreamAllSimulationSlotsUseCase";

    // All borrowed: they live for the run, as the use case does.
    StreamAllSimulationSlotsUseCase(const SimulationSlotSessionStoreImpl& sessionStore,
                                    ApplySimulationSlotStreamFormatUseCase& applyFormat,
                                    StartSimulationSlotStreamUseCase& start,
                                    StopSimulationSlotStreamUseCase& stop)
        : sessionStore_(sessionStore), applyFormat_(applyFormat), start_(start), stop_(stop) {}

    // restartSlots: streaming slots whose stream is lost (no picture any more, or a stop that failed):
    // each is stopped and started again on its own, whatever its stop answers.
    QCoro::Task<> operator()(SimulationSlotList slotList, std::set<int> restartSlots = {});

private:
    bool hasPendingFormatChange(int slotIndex) const;

    const SimulationSlotSessionStoreImpl& sessionStore_;
    ApplySimulationSlotStreamFormatUseCase& applyFormat_;
    StartSimulationSlotStreamUseCase& start_;
    StopSimulationSlotStreamUseCase& stop_;
};

}  // namespace zv
