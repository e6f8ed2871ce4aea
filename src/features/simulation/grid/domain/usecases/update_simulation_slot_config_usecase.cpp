/*
 * Gives one slot a new configuration and publishes the updated slot. The requested type and
 * profile are resolved to a config, the config to a camera, and the camera is written to the
 * session store before a new slot entity is built around it. The entity passed in is never
 * changed. An empty slot or an exception during the update is published as a failed operation, and
 * the caller then gets a null pointer.
 */
#include "features/simulation/grid/domain/usecases/update_simulation_slot_config_usecase.h"

#include <exception>
#include <utility>

#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "core/utils/app_logger.h"
#include "features/simulation/grid/domain/events/simulation_events.h"
#include "features/simulation/grid/domain/services/simulation_slot_config_resolver.h"
#include "features/simulation/grid/domain/services/simulation_slot_format_resolver.h"
#include "features/simulation/grid/domain/services/simulation_slot_session_store_impl.h"
#include "features/simulation/grid/domain/utils/simulation_camera_identity.h"

namespace zv {

namespace {

const QString kEmptySlotUpdate = QStringLiteral("Cannot update config for an empty slot.");

// The session's camera and desired format as the resolved camera says; none when the kinds differ.
std::optional<SimulationSlotSessionChanges> sessionChangesFor(const SimulationSlotSession& session,
                                                              const SimulationCamera& camera) {
    SimulationSlotSessionChanges changes;
    if (dynamic_cast<const LocalSimulationSlotSession*>(&session) != nullptr) {
        const auto prepared = std::dynamic_pointer_cast<const PreparedLocalCamera>(camera);
        // A local session accepts only a prepared local camera; with any other kind the caller
        // skips the store update.
        if (!prepared) return std::nullopt;
        changes.camera = prepared;
        // Without a selected format the desired index is left unset in the changes.
        if (const auto format = prepared->selectedFormat()) changes.desiredFormatIndex = format->formatIndex;
        return changes;
    }
    if (const auto* bralix = dynamic_cast<const BralixSimulationSlotSession*>(&session)) {
        const auto record = std::dynamic_pointer_cast<const BralixEntity>(camera);
        if (!record) return std::nullopt;
        changes.camera = record;
        // The index is worked out by the present session from the new record, not read from the
        // record directly as in the local case.
        changes.desiredFormatIndex = bralix->resolveDesiredFormatIndex(*record);
        return changes;
    }
    return std::nullopt;
}

}  // namespace

QCoro::Task<std::shared_ptr<const ConfiguredSimulationSlot>> UpdateSimulationSlotConfigUseCase::operator()(
    SimulationConfigType configType, std::optional<int> profileIndex,
    std::shared_ptr<const SimulationSlotEntity> slot) {
    // The slot pointer must not be null: it is dereferenced before the try block, so the handler
    // below does not cover it.
    const int slotIndex = slot->slotIndex();
    devLogInfo(QStringLiteral("Updating config for slot %1 to %2")
                   .arg(slotIndex)
                   .arg(simulationConfigTypeText(configType)),
               QString::fromLatin1(kLogTag));
    if (slot->isEmpty() || !slot->camera()) {
        publishFailure(slotIndex, kEmptySlotUpdate);
        co_return std::shared_ptr<const ConfiguredSimulationSlot>{};
    }
    try {
        const auto session = sessionStore_.get(slotIndex);
        const SimulationCamera slotCamera = slot->camera();
        auto resolving = configResolver_.resolve(slotCamera, configType, profileIndex, session);
        const SimulationSlotConfig config = co_await std::move(resolving);
        // Read again: the session may have changed while the profile loaded.
        const auto present = sessionStore_.get(slotIndex);
        const SimulationCamera camera = formatResolver_.resolveCamera(slotCamera, config, present.get());
        if (present) {
            // When session and camera differ in kind the store is left alone, but the slot is
            // still updated and published.
            if (const auto changes = sessionChangesFor(*present, camera)) {
                const QString cameraId = simulationCameraId(*slotCamera);
                // Guards against a session that changed hands during the await: if the slot was
                // configured for camera A and the session now belongs to camera B, the ids differ
                // and A's data must not go into it. The id is captured by value.
                sessionStore_.update(slotIndex, *changes, [cameraId](const SimulationSlotSession& s) {
                    return simulationCameraId(*s.cameraIdentity()) == cameraId;
                });
            }
        }
        std::shared_ptr<const ConfiguredSimulationSlot> updated;
        // The new entity keeps the state of the slot passed in, so a configuration change by
        // itself neither starts nor stops a stream.
        if (slot->isStreaming()) {
            updated = std::make_shared<const StreamingSimulationSlot>(slotIndex, camera, config,
                                                                      slot->isInfoHidden());
        } else if (dynamic_cast<const ReadySimulationSlot*>(slot.get()) != nullptr) {
            updated =
                std::make_shared<const ReadySimulationSlot>(slotIndex, camera, config, slot->isInfoHidden());
        } else {
            // A slot that has a camera but is neither streaming nor ready ends here. The handler
            // below turns the throw into a failure event and a null result.
            throw StateError(kEmptySlotUpdate);
        }
        // Published after the store update, so a handler that reads the session finds the changes
        // already applied.
        eventBus_.publish(std::make_shared<const SimulationSlotUpdatedEvent>(updated));
        co_return updated;
    } catch (...) {
        publishFailure(slotIndex, errorText(std::current_exception()));
    }
    // Reached only after the handler above; the null pointer tells the caller that the update
    // failed.
    co_return std::shared_ptr<const ConfiguredSimulationSlot>{};
}

void UpdateSimulationSlotConfigUseCase::publishFailure(int slotIndex, const QString& message) {
    eventBus_.publish(std::make_shared<const SimulationOperationFailedEvent>(
        slotIndex, QString::fromLatin1(simulation_operation::kUpdateSimulationSlotConfig), message));
}

}  // namespace zv
