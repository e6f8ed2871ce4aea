#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/simulation/grid/domain/entities/simulation_slot_entity.h"

namespace zv {

class EventBus;
class SimulationSlotConfigResolver;
class SimulationSlotFormatResolver;
class SimulationSlotSessionStoreImpl;

// Gives a configured slot a new configuration; its camera, open handle and status stay. Reports
// failures only as events: none is the answer then.
class UpdateSimulationSlotConfigUseCase {
public:
    static constexpr const char* kLogTag = "UpdateSimulationSlotConfigUseCase";

    // All borrowed: they live for the run.
    UpdateSimulationSlotConfigUseCase(EventBus& eventBus, SimulationSlotConfigResolver& configResolver,
                                      const SimulationSlotFormatResolver& formatResolver,
                                      SimulationSlotSessionStoreImpl& sessionStore)
        : eventBus_(eventBus),
          configResolver_(configResolver),
          formatResolver_(formatResolver),
          sessionStore_(sessionStore) {}

    // The new slot, of the old one's class (ready or streaming).
    QCoro::Task<std::shared_ptr<const ConfiguredSimulationSlot>> operator()(
        SimulationConfigType configType, std::optional<int> profileIndex,
        std::shared_ptr<const SimulationSlotEntity> slot);

private:
    void publishFailure(int slotIndex, const QString& message);

    EventBus& eventBus_;
    SimulationSlotConfigResolver& configResolver_;
    const SimulationSlotFormatResolver& formatResolver_;
    SimulationSlotSessionStoreImpl& sessionStore_;
};

}  // namespace zv
