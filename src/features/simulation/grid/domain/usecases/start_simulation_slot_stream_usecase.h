#pragma once

#include <exception>
#include <memory>

#include <qcoro/qcorotask.h>

#include "features/simulation/grid/domain/entities/simulation_slot_entity.h"
#include "features/simulation/grid/domain/services/simulation_slot_stream_callbacks.h"

namespace zv {

class EventBus;
class LocalCameraStreamOrchestrator;
class LocalCameraStreamPolicy;
class LocalSimulationSlotSession;
class ProfileActivationRepository;
class QuorbelDeviceDatasource;
class SimulationLocalStreamSinkFactory;
class SimulationSlotSessionStoreImpl;
class SimulationSlotTextureHolds;
class StartStreamingSessionUseCase;
class StopStreamingSessionUseCase;
class VideoTextureRegistry;

// Starts one ready slot's stream. A local slot gets its texture (under the device path, shared with
// the main preview), SDK streaming on its own handle, a worker under the slot's key and its profile;
// a network camera slot gets its RTSP session and its profile. Reports only through the grid's
// events; never fails towards its caller. Also handles a running local slot's stream errors.
class StartSimulationSlotStreamUseCase {
public:
    static constexpr const char* kLogTag = "StartSimulationSlotStreamUseCase";

    // All borrowed: they live for the run, as the use case does.
    struct Collaborators {
        EventBus& eventBus;
        SimulationSlotSessionStoreImpl& sessionStore;
        QuorbelDeviceDatasource& gateway;
        VideoTextureRegistry& textures;
        SimulationSlotTextureHolds& textureHolds;
        LocalCameraStreamOrchestrator& orchestrator;
        const SimulationLocalStreamSinkFactory& sinkFactory;
        const LocalCameraStreamPolicy& policy;
        ProfileActivationRepository& profileActivation;
        const StartStreamingSessionUseCase& startBralixSession;
        // Stops a network camera stream that a failed start left running.
        const StopStreamingSessionUseCase& stopBralixSession;
    };

    StartSimulationSlotStreamUseCase(Collaborators collaborators, SimulationSlotStreamCallbacks callbacks);
    ~StartSimulationSlotStreamUseCase();
    StartSimulationSlotStreamUseCase(const StartSimulationSlotStreamUseCase&) = delete;
    StartSimulationSlotStreamUseCase& operator=(const StartSimulationSlotStreamUseCase&) = delete;

    QCoro::Task<> operator()(ReadySimulationSlot slot);

private:
    QCoro::Task<> startLocal(ReadySimulationSlot slot);
    QCoro::Task<> startBralix(ReadySimulationSlot slot);
    QCoro::Task<> handleRuntimeError(std::shared_ptr<const LocalSimulationSlotSession> session,
                                     ReadySimulationSlot working, int errorCode);
    void publishFailure(int slotIndex, const char* operation, const QString& message);

    Collaborators c_;
    SimulationSlotStreamCallbacks callbacks_;
    // The sinks' callbacks outlive nothing: a report after the use case is gone finds this expired.
    // shared: a lifetime token that resumed work checks before it touches this use case.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace zv
