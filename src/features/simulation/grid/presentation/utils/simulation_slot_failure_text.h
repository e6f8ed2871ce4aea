#pragma once

#include <QString>

#include "features/simulation/grid/domain/entities/simulation_state.h"

namespace zv {

class CameraIdentity;

// A failed slot operation (its operation identifier and the error's display text) told as a camera
// engineer would: what failed and why, without the error kinds' prefixes.
SimulationSlotFailure describeSimulationSlotFailure(const QString& operation, const QString& message);

// The one-line report of a slot's failure, naming the slot as the window counts it and its camera
// (none: the slot alone): "Slot 3 (Lab camera (127.0.0.3)) could not set the stream format: ...".
QString simulationSlotFailureReport(int slotIndex, const CameraIdentity* camera,
                                    const SimulationSlotFailure& failure);

}  // namespace zv
