#pragma once

#include <exception>
#include <memory>

#include <qcoro/qcorotask.h>

#include "features/simulation/grid/domain/entities/simulation_slot_entity.h"

namespace zv {

class BralixRepository;
class EventBus;
class QuorbelDeviceDatasource;
class SimulationSlotFormatResolver;
class SimulationSlotSessionStoreImpl;

// Before a slot starts: resolves the slot's stream format, records it as the session's desired
// format and, when it differs from the one last applied, writes it to the camera and records it as
// applied. Never fails towards its caller: a failure is logged and published as a failed operation.
class ApplySimulationSlotStreamFormatUseCase {
public:
    static constexpr const char* kLogTag = "ApplySimulationSlotStreamFormatUseCase";

    // All borrowed; they live for the run, as the use case does.
    ApplySimulationSlotStreamFormatUseCase(EventBus& eventBus, SimulationSlotSessionStoreImpl& sessionStore,
                                           const SimulationSlotFormatResolver& resolver,
                                           QuorbelDeviceDatasource& gateway,
                                           BralixRepository& bralixRepository);

    // True when the slot's format is applied (or already was); false after a reported failure.
    QCoro::Task<bool> operator()(std::shared_ptr<const ConfiguredSimulationSlot> slot);

private:
    QCoro::Task<bool> applyLocalFormat(std::shared_ptr<const ConfiguredSimulationSlot> slot);
    QCoro::Task<bool> applyBralixFormat(std::shared_ptr<const ConfiguredSimulationSlot> slot);
    void reportFailure(int slotIndex, const std::exception_ptr& error, const char* cameraType, bool log);

    EventBus& eventBus_;
    SimulationSlotSessionStoreImpl& sessionStore_;
    const SimulationSlotFormatResolver& resolver_;
    QuorbelDeviceDatasource& gateway_;
    BralixRepository& bralixRepository_;
};

}  // namespace zv
