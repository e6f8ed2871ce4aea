#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QStringList>

#include <qcoro/qcorotask.h>

#include "features/simulation/grid/domain/entities/simulation_slot_entity.h"
#include "features/simulation/grid/domain/services/simulation_slot_session_release.h"
#include "zantrisdk/zn_types.h"

namespace zv {

class BralixEntity;
class EventBus;
class LocalCameraSimulationRepository;
class SelectBralixDeviceUseCase;
class SimulationSlotConfigResolver;
class SimulationSlotFormatResolver;
class SimulationSlotSession;
class SimulationSlotSessionStoreImpl;

// Prepares a camera for one slot (a local camera opened on a handle of the slot's own, a network
// camera's settings and stream state read) and publishes the new ready slot. The slot's previous
// session is given back first. Reports failures only as events: none is the answer then.
class AssignCameraToSlotUseCase {
public:
    static constexpr const char* kLogTag = "AssignCameraToSlotUseCase";

    // The discovery texts of the local device scan as they are now.
    using DiscoveryStrings = std::function<QStringList()>;

    // All borrowed: they live for the run.
    struct Collaborators {
        EventBus& eventBus;
        LocalCameraSimulationRepository& localCameras;
        const SelectBralixDeviceUseCase& selectBralixDevice;
        SimulationSlotConfigResolver& configResolver;
        const SimulationSlotFormatResolver& formatResolver;
        SimulationSlotSessionStoreImpl& sessionStore;
        SimulationSlotSessionRelease::Collaborators release;
    };

    AssignCameraToSlotUseCase(Collaborators collaborators, DiscoveryStrings discoveryStrings)
        : c_(collaborators),
          release_(collaborators.release),
          discoveryStrings_(std::move(discoveryStrings)) {}

    // localDeviceIndex: the camera's position in the local device scan; only a local camera uses it.
    QCoro::Task<std::shared_ptr<const ReadySimulationSlot>> operator()(
        SimulationCamera camera, SimulationConfigType configType, SimulationSlotAssignmentEventType eventType,
        std::optional<int> localDeviceIndex, std::optional<int> profileIndex, int slotIndex);

private:
    struct Prepared {
        std::shared_ptr<const SimulationSlotSession> session;
        // Set while a handle opened here belongs to no stored session.
        std::optional<ZnCameraHandle> openedHandle;
    };

    QCoro::Task<Prepared> prepareLocalSession(int slotIndex, SimulationCamera camera,
                                              std::optional<int> localDeviceIndex);
    QCoro::Task<Prepared> prepareBralixSession(int slotIndex, std::shared_ptr<const BralixEntity> camera);
    void publishFailure(int slotIndex, const QString& message);

    Collaborators c_;
    SimulationSlotSessionRelease release_;
    DiscoveryStrings discoveryStrings_;
};

}  // namespace zv
