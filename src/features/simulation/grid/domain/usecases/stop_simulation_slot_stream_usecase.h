#pragma once

#include <qcoro/qcorotask.h>

#include "features/simulation/grid/domain/entities/simulation_slot_entity.h"
#include "features/simulation/grid/domain/services/simulation_slot_stream_callbacks.h"

namespace zv {

class EventBus;
class LocalCameraStreamOrchestrator;
class QuorbelDeviceDatasource;
class SimulationSlotSessionStoreImpl;
class SimulationSlotTextureHolds;
class StopStreamingSessionUseCase;
class VideoTextureRegistry;

// Stops one streaming slot and gives back what its start took: a local slot's worker, SDK streaming
// and texture reference, a network camera's RTSP session. Reports only through the grid's events;
// never fails towards its caller.
class StopSimulationSlotStreamUseCase {
public:
    // All borrowed: they live for the run, as the use case does.
    struct Collaborators {
        EventBus& eventBus;
        SimulationSlotSessionStoreImpl& sessionStore;
        QuorbelDeviceDatasource& gateway;
        VideoTextureRegistry& textures;
        SimulationSlotTextureHolds& textureHolds;
        LocalCameraStreamOrchestrator& orchestrator;
        const StopStreamingSessionUseCase& stopBralixSession;
    };

    // Of the callbacks only the two clears are used.
    StopSimulationSlotStreamUseCase(Collaborators collaborators, SimulationSlotStreamCallbacks callbacks)
        : c_(collaborators), callbacks_(std::move(callbacks)) {}

    QCoro::Task<> operator()(StreamingSimulationSlot slot);

private:
    QCoro::Task<> stopLocal(StreamingSimulationSlot slot);
    QCoro::Task<> stopBralix(StreamingSimulationSlot slot);
    void publishStopped(const StreamingSimulationSlot& slot, SimulationCamera camera);
    void publishFailure(int slotIndex, const QString& message);

    Collaborators c_;
    SimulationSlotStreamCallbacks callbacks_;
};

}  // namespace zv
