/*
 * Answers the simulation interfaces for a grid without slots: both tab handlers complete at once,
 * the camera sync ignores its device, and the session queries report false and an empty list.
 */
#include "features/simulation/data/services/slotless_simulation.h"

#include <qcoro/qcorotask.h>

namespace zv {

QCoro::Task<void> SlotlessSimulationNotifier::handleSimulationTabEntered() { co_return; }

QCoro::Task<void> SlotlessSimulationNotifier::handleSimulationTabExited() { co_return; }

void SlotlessSimulationNotifier::syncBralixCamera(const BralixEntity&) {}

bool SlotlessSimulationSlotSessionStore::hasLocalSessionForDevicePath(const QString&) const { return false; }

QList<int> SlotlessSimulationSlotSessionStore::localSlotIndicesForDevicePath(const QString&) const {
    return {};
}

}  // namespace zv
