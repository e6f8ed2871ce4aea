/*
 * Moves a slot from its old camera to a new one within a single coroutine: the old session is
 * taken and released, a session for the new camera is prepared, configuration and format are
 * resolved against it, and the session is stored before the ready slot is published. The two
 * prepare methods differ by camera type, but both return a Prepared, whose opened handle stays
 * this code's responsibility until the session store holds the session. A failure in these steps
 * ends in one catch; after it the failure is published, an unowned handle is released and, where
 * needed, the slot is announced as cleared.
 */
#include "features/simulation/grid/domain/usecases/assign_camera_to_slot_usecase.h"

#include <exception>
#include <utility>

#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "core/utils/app_logger.h"
#include "features/bralix/data/models/bralix_model.h"
#include "features/bralix/domain/entities/bralix_device_config.h"
#include "features/bralix/domain/usecases/select_bralix_device_usecase.h"
#include "features/local_camera/domain/repositories/local_camera_simulation_repository.h"
#include "features/local_camera/presentation/models/quorbel_discovered_device.h"
#include "features/simulation/grid/domain/entities/simulation_slot_session.h"
#include "features/simulation/grid/domain/events/simulation_events.h"
#include "features/simulation/grid/domain/services/simulation_slot_config_resolver.h"
#include "features/simulation/grid/domain/services/simulation_slot_format_resolver.h"
#include "features/simulation/grid/domain/services/simulation_slot_session_store_impl.h"
#include "features/simulation/grid/domain/utils/simulation_error_text.h"

namespace zv {

namespace {

const QString kAssignTag = QString::fromLatin1(AssignCameraToSlotUseCase::kLogTag);

// Stopped camera: H.264 when it can be started, else any that can, else whatever comes first.
std::optional<BralixCodec> initialStoppedCodec(const QList<BralixCodec>& codecs) {
    // The name is compared in lower case, so "H264" matches as well. With h265 available and h264
    // listed but not available, this loop finds nothing and the next one returns h265.
    for (const auto& codec : codecs) {
        if (codec.available && codec.name.toLower() == QStringLiteral("h264")) return codec;
    }
    for (const auto& codec : codecs) {
        if (codec.available) return codec;
    }
    // Must come before first(), which may not be called on an empty list.
    if (codecs.isEmpty()) return std::nullopt;
    return codecs.first();
}

// The session with the camera the slot's configuration selected a format on.
std::shared_ptr<const SimulationSlotSession> synchronizedSession(const SimulationSlotSession& session,
                                                                 const SimulationCamera& camera) {
    SimulationSlotSessionChanges changes;
    if (const auto* local = dynamic_cast<const LocalSimulationSlotSession*>(&session)) {
        const auto prepared = std::dynamic_pointer_cast<const PreparedLocalCamera>(camera);
        if (!prepared) throw StateError(QStringLiteral("Resolved local camera is invalid for simulation."));
        changes.camera = prepared;
        // A camera without a selected format leaves desiredFormatIndex unset in the changes.
        if (const auto format = prepared->selectedFormat()) changes.desiredFormatIndex = format->formatIndex;
        return local->withChanges(changes);
    }
    // A cast to a reference throws std::bad_cast when the session is of neither kind, so the
    // assignment fails instead of going on with a wrong type.
    const auto& bralix = dynamic_cast<const BralixSimulationSlotSession&>(session);
    const auto record = std::dynamic_pointer_cast<const BralixEntity>(camera);
    if (!record) throw StateError(QStringLiteral("Resolved Bralix is invalid for simulation."));
    // Applied is what the camera runs: the format found running at preparation (none when stopped).
    // A profile asking for another format leaves it pending, so the next start writes it; marking it
    // applied would keep the old format streaming under the profile's name.
    changes.camera = record;
    changes.desiredFormatIndex = bralix.resolveDesiredFormatIndex(*record);
    return bralix.withChanges(changes);
}

}  // namespace

QCoro::Task<std::shared_ptr<const ReadySimulationSlot>> AssignCameraToSlotUseCase::operator()(
    SimulationCamera camera, SimulationConfigType configType, SimulationSlotAssignmentEventType eventType,
    std::optional<int> localDeviceIndex, std::optional<int> profileIndex, int slotIndex) {
    // Declared outside the try block because the cleanup needs them after it: co_await is not
    // allowed inside a catch handler, so the handler just keeps the exception and the awaiting
    // work follows below.
    bool oldSessionGone = false;
    std::optional<ZnCameraHandle> openedHandle;
    std::exception_ptr failure;
    try {
        // Once taken, the old session is gone whatever happens next.
        auto old = c_.sessionStore.take(slotIndex);
        oldSessionGone = old != nullptr;
        if (old) {
            // The old camera is let go whatever it answers: an unreachable network camera cannot stop
            // its stream, and that must not keep the slot from taking the new camera.
            const QString oldCamera = old->cameraIdentity()->displayName();
            std::exception_ptr stopFailure;
            try {
                // The session is moved away here, which is why its display name was copied
                // beforehand for the warning.
                auto releasing = release_(std::move(old), false);
                co_await std::move(releasing);
            } catch (...) {
                stopFailure = std::current_exception();
            }
            if (stopFailure) {
                devLogWarning(
                    QStringLiteral("Could not stop the previous camera of the simulation slot; placing "
                                   "the new camera anyway"),
                    kAssignTag,
                    LogData{{QStringLiteral("slotIndex"), slotIndex},
                            {QStringLiteral("previousCamera"), oldCamera},
                            {QStringLiteral("error"), simulationErrorText(stopFailure)}});
            }
        }

        Prepared prepared;
        if (camera->cameraType() == CameraType::bralix) {
            auto record = std::dynamic_pointer_cast<const BralixEntity>(camera);
            // The camera type alone is not enough: the preparation reads BralixEntity fields, so
            // an object of another class is refused here before it is dereferenced.
            if (!record) throw StateError(QStringLiteral("Resolved Bralix is invalid for simulation."));
            auto preparing = prepareBralixSession(slotIndex, std::move(record));
            prepared = co_await std::move(preparing);
        } else {
            auto preparing = prepareLocalSession(slotIndex, camera, localDeviceIndex);
            prepared = co_await std::move(preparing);
        }
        // Until the reset below, a throw while resolving the configuration or format would leave a
        // local camera open without an owner; this copy lets the cleanup find it. A Bralix
        // preparation leaves it empty.
        openedHandle = prepared.openedHandle;

        // From here on the session's camera replaces the parameter, since preparation may have
        // built a newer record, for Bralix one with the stream state just read from the device.
        const SimulationCamera sessionCamera = prepared.session->cameraIdentity();
        auto resolving = c_.configResolver.resolve(sessionCamera, configType, profileIndex, prepared.session);
        const SimulationSlotConfig config = co_await std::move(resolving);
        const SimulationCamera resolved =
            c_.formatResolver.resolveCamera(sessionCamera, config, prepared.session.get());
        // The order matters: if synchronizedSession throws, the handle is still marked as unowned
        // and gets released. Once the session is stored it owns the handle, and the reset keeps a
        // later failure from closing it underneath that session.
        c_.sessionStore.set(synchronizedSession(*prepared.session, resolved));
        openedHandle.reset();

        auto slot = std::make_shared<const ReadySimulationSlot>(slotIndex, resolved, config, false);
        // ConfigureSimulationSlotUseCase passes assigned for a slot that was empty and updated for
        // one that held another camera.
        if (eventType == SimulationSlotAssignmentEventType::assigned) {
            c_.eventBus.publish(std::make_shared<const SimulationSlotAssignedEvent>(*slot));
        } else {
            c_.eventBus.publish(std::make_shared<const SimulationSlotUpdatedEvent>(slot));
        }
        co_return slot;
    } catch (...) {
        failure = std::current_exception();
    }

    const QString message = simulationErrorText(failure);
    devLogError(QStringLiteral("Failed to assign camera to simulation slot"), kAssignTag, message,
                std::nullopt, LogData{{QStringLiteral("slotIndex"), slotIndex}});
    publishFailure(slotIndex, message);
    // A camera opened for a session that was never stored: nothing else could ever close it.
    if (openedHandle) {
        auto releasing = c_.localCameras.releaseSimulationHandle(*openedHandle);
        co_await std::move(releasing);
    }
    // The old camera is no longer the slot's: the slot is empty now, not the old camera unprepared.
    if (oldSessionGone || eventType == SimulationSlotAssignmentEventType::updated) {
        // For example, a failed first assignment to an empty slot publishes the failure alone, as
        // there was nothing to clear. With eventType updated the clearing is published even if the
        // store held no session.
        c_.eventBus.publish(std::make_shared<const SimulationSlotClearedEvent>(slotIndex));
    }
    co_return std::shared_ptr<const ReadySimulationSlot>{};
}

QCoro::Task<AssignCameraToSlotUseCase::Prepared> AssignCameraToSlotUseCase::prepareLocalSession(
    int slotIndex, SimulationCamera camera, std::optional<int> localDeviceIndex) {
    // Another camera class gives null here, and a missing discovery callback gives an empty list.
    // Both make indexNamesCamera false, so they end in the error below and not in a null
    // dereference.
    const auto local = std::dynamic_pointer_cast<const LocalCamera>(camera);
    const QStringList discovered = discoveryStrings_ ? discoveryStrings_() : QStringList{};
    // The entry at the index must still be this camera: a changed scan would open another one.
    const bool indexNamesCamera =
        local && localDeviceIndex && *localDeviceIndex >= 0 && *localDeviceIndex < discovered.size() &&
        QuorbelDiscoveredDevice::fromDiscoveryText(*localDeviceIndex, discovered.at(*localDeviceIndex))
                .devicePath == local->devicePath();
    // Say the scan listed A and B and the index is 1. If A is unplugged, the list has one entry
    // and index 1 is refused; if a different camera now stands at 1, the path comparison refuses
    // it.
    if (!indexNamesCamera) {
        throw StateError(
            QStringLiteral("Local camera index is out of range. The device may have disconnected."));
    }
    const int index = *localDeviceIndex;
    // The camera is passed by reference, and local, a shared pointer in this coroutine's frame,
    // keeps it alive across the await.
    auto preparing = c_.localCameras.prepareForSimulation(*local, index);
    const LocalCameraSimulationPreparation preparation = co_await std::move(preparing);

    LocalCameraSession record;
    // The slot index is part of the id, so sessions of different slots differ: slot 2 gives
    // "simulation-2-" followed by the device path.
    record.id = QStringLiteral("simulation-%1-%2").arg(slotIndex).arg(preparation.camera->devicePath());
    record.descriptor = {preparation.camera->name(), preparation.camera->devicePath(), index,
                         preparation.camera->name()};
    record.interfaceType = preparation.camera->interfaceType();
    record.handle = preparation.handle;
    record.isOpen = true;
    Prepared prepared;
    prepared.session =
        std::make_shared<const LocalSimulationSlotSession>(slotIndex, preparation.camera, record);
    // The handle is handed over twice: inside the session for its later use, and here so that the
    // caller can release it if the session never reaches the store.
    prepared.openedHandle = preparation.handle;
    co_return prepared;
}

QCoro::Task<AssignCameraToSlotUseCase::Prepared> AssignCameraToSlotUseCase::prepareBralixSession(
    int slotIndex, std::shared_ptr<const BralixEntity> camera) {
    const QString ip = camera->ip();
    const int port = camera->port();
    auto selecting = c_.selectBralixDevice(ip, port);
    const BralixDeviceConfig device = co_await std::move(selecting);
    // This flag decides where the initial values come from: a running camera is taken as it
    // reports itself, a stopped one gets a choice from its lists.
    const bool running = device.streamStatus.running;

    std::optional<BralixStreamFormat> format;
    if (running) {
        format = device.getInitialStreamFormat();
    } else if (!device.streamFormats.isEmpty()) {
        format = device.streamFormats.first();
    }
    const std::optional<BralixCodec> codec =
        running ? device.getInitialCodec() : initialStoppedCodec(device.codecs);

    BralixEntityFields fields;
    fields.ip = ip;
    fields.port = port;
    fields.mac = camera->mac();
    // An empty name from the device does not overwrite the name already known.
    fields.deviceName =
        device.systemStatus.deviceName.isEmpty() ? camera->deviceName() : device.systemStatus.deviceName;
    fields.initialized = device.systemStatus.initialized;
    fields.isConnected = true;
    fields.isStreaming = running;
    // The fallback to the earlier selection goes into the record alone. The desired index below is
    // derived from format, so it stays empty when the device gave none.
    fields.selectedStreamFormat = format ? format : camera->selectedStreamFormat();
    fields.selectedCodec = codec ? codec : camera->selectedCodec();
    fields.streamStatus = device.streamStatus;
    std::shared_ptr<const BralixEntity> record;
    // A BralixModel is rebuilt as a BralixModel, so that code casting to that class still succeeds
    // with the new record; both branches use the same fields.
    if (dynamic_cast<const BralixModel*>(camera.get()) != nullptr) {
        record = std::make_shared<const BralixModel>(fields);
    } else {
        record = std::make_shared<const BralixEntity>(fields);
    }

    std::optional<int> desired;
    if (format) {
        const auto position = device.streamFormats.indexOf(*format);
        // indexOf answers -1 for a format that is not in the list, and such a value must not
        // become an index.
        if (position >= 0) desired = static_cast<int>(position);
    }
    Prepared prepared;
    // The last argument is the applied format. With formats A, B, C and a camera running B,
    // desired and applied are both 1; a stopped camera gets desired 0 and no applied format.
    prepared.session = std::make_shared<const BralixSimulationSlotSession>(
        slotIndex, record, device.streamFormats, device.codecs, desired, running ? desired : std::nullopt);
    co_return prepared;
}

void AssignCameraToSlotUseCase::publishFailure(int slotIndex, const QString& message) {
    c_.eventBus.publish(std::make_shared<const SimulationOperationFailedEvent>(
        slotIndex, QString::fromLatin1(simulation_operation::kAssignCameraToSlot), message));
}

}  // namespace zv
