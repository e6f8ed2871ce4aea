#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

#include "features/simulation/grid/domain/services/simulation_slot_session_release.h"

namespace zv {

class EventBus;
class SimulationSlotSessionStoreImpl;

// Empties a slot and gives back everything its camera held. Never fails: a failure becomes an event.
class ClearSimulationSlotUseCase {
public:
    static constexpr const char* kLogTag = "ClearSimulationSlotUseCase";

    // All borrowed: they live for the run.
    struct Collaborators {
        EventBus& eventBus;
        SimulationSlotSessionStoreImpl& sessionStore;
        SimulationSlotSessionRelease::Collaborators release;
    };

    // The callbacks clear the slot's software-rendered frame and its frame rate.
    ClearSimulationSlotUseCase(Collaborators collaborators, std::function<void(int)> clearSoftwareFrame,
                               std::function<void(int)> clearFps)
        : c_(collaborators),
          release_(collaborators.release),
          clearSoftwareFrame_(std::move(clearSoftwareFrame)),
          clearFps_(std::move(clearFps)) {}

    // After a disconnect the gone device is asked nothing but closing its handle.
    QCoro::Task<> operator()(int slotIndex, bool deviceDisconnected = false);

private:
    Collaborators c_;
    SimulationSlotSessionRelease release_;
    std::function<void(int)> clearSoftwareFrame_;
    std::function<void(int)> clearFps_;
};

}  // namespace zv
