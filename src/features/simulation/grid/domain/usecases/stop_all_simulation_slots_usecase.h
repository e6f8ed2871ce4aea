#pragma once

#include <qcoro/qcorotask.h>

#include "features/simulation/grid/domain/entities/simulation_slot_entity.h"

namespace zv {

class StopSimulationSlotStreamUseCase;

// Stops every streaming slot of the list, all at once; completes when every stop has finished.
class StopAllSimulationSlotsUseCase {
public:
    // Borrowed; it lives for the run.
    explicit StopAllSimulationSlotsUseCase(StopSimulationSlotStreamUseCase& stop) : stop_(stop) {}
    QCoro::Task<> operator()(SimulationSlotList slotList);

private:
    StopSimulationSlotStreamUseCase& stop_;
};

// Stops every streaming local slot of the list; network camera slots go on streaming.
class StopLocalSimulationSlotsUseCase {
public:
    explicit StopLocalSimulationSlotsUseCase(StopSimulationSlotStreamUseCase& stop) : stop_(stop) {}
    QCoro::Task<> operator()(SimulationSlotList slotList);

private:
    StopSimulationSlotStreamUseCase& stop_;
};

}  // namespace zv
