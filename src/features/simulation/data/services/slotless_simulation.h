#pragma once

#include "features/simulation/domain/services/simulation_notifier.h"
#include "features/simulation/domain/services/simulation_slot_session_store.h"

namespace zv {

// The simulation grid as long as it has no slots: the grid page is not in this build, so no slot
// can be configured and every handler has nothing to do. The grid replaces these, not the
// interfaces.
class SlotlessSimulationNotifier final : public SimulationNotifier {
public:
    QCoro::Task<void> handleSimulationTabEntered() override;
    QCoro::Task<void> handleSimulationTabExited() override;
    void syncBralixCamera(const BralixEntity& device) override;
};

class SlotlessSimulationSlotSessionStore final : public SimulationSlotSessionStore {
public:
    bool hasLocalSessionForDevicePath(const QString& devicePath) const override;
    QList<int> localSlotIndicesForDevicePath(const QString& devicePath) const override;
};

}  // namespace zv
