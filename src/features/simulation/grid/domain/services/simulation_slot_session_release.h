#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

namespace zv {

class LocalCameraSimulationRepository;
class LocalCameraStreamOrchestrator;
class QuorbelDeviceDatasource;
class SimulationSlotSession;
class SimulationSlotTextureHolds;
class StopStreamingSessionUseCase;
class VideoTextureRegistry;

// Gives back what a slot's session held, once the session has left the store: a local camera's
// worker, SDK streaming, the texture reference the slot holds and its handle; a network camera's
// stream. Shared by clearing and reassignment.
class SimulationSlotSessionRelease {
public:
    // All borrowed: they live for the run.
    struct Collaborators {
        LocalCameraSimulationRepository& localCameras;
        QuorbelDeviceDatasource& gateway;
        VideoTextureRegistry& textures;
        SimulationSlotTextureHolds& textureHolds;
        LocalCameraStreamOrchestrator& orchestrator;
        const StopStreamingSessionUseCase& stopBralixSession;
    };

    explicit SimulationSlotSessionRelease(Collaborators collaborators) : c_(collaborators) {}

    // After a disconnect nothing is asked of the gone device but closing its handle. Every step
    // runs even when one before failed; the first failure of the worker or network camera stop is
    // then rethrown (the SDK stop, close and release are never failures).
    QCoro::Task<> operator()(std::shared_ptr<const SimulationSlotSession> session,
                             bool deviceDisconnected) const;

private:
    Collaborators c_;
};

}  // namespace zv
