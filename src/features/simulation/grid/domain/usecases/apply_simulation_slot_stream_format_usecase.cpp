/*
 * Brings a slot's camera to the stream format its configuration selects, before streaming starts.
 * Both paths resolve the format from the stored session, store it as desired, return early if it
 * is already the applied one, and otherwise send it to the camera and then store it as applied.
 * The session store is the shared state: the slot may change hands during the wait, so each write
 * checks that the session present still belongs to the same camera. Failures end as a published
 * event and a false result.
 */
#include "features/simulation/grid/domain/usecases/apply_simulation_slot_stream_format_usecase.h"

#include <utility>

#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "core/utils/app_logger.h"
#include "features/bralix/domain/exceptions/bralix_exceptions.h"
#include "features/bralix/domain/repositories/bralix_repository.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/simulation/grid/domain/events/simulation_events.h"
#include "features/simulation/grid/domain/services/simulation_slot_format_resolver.h"
#include "features/simulation/grid/domain/services/simulation_slot_session_store_impl.h"
#include "features/simulation/grid/domain/utils/simulation_error_text.h"

namespace zv {

namespace {

const QString kApplyFormatTag = QString::fromLatin1(ApplySimulationSlotStreamFormatUseCase::kLogTag);

}  // namespace

ApplySimulationSlotStreamFormatUseCase::ApplySimulationSlotStreamFormatUseCase(
    EventBus& eventBus, SimulationSlotSessionStoreImpl& sessionStore,
    const SimulationSlotFormatResolver& resolver, QuorbelDeviceDatasource& gateway,
    BralixRepository& bralixRepository)
    : eventBus_(eventBus),
      sessionStore_(sessionStore),
      resolver_(resolver),
      gateway_(gateway),
      bralixRepository_(bralixRepository) {}

QCoro::Task<bool> ApplySimulationSlotStreamFormatUseCase::operator()(
    std::shared_ptr<const ConfiguredSimulationSlot> slot) {
    if (!slot) co_return false;
    // Read before the slot is moved into one of the two tasks below. A slot without a camera takes
    // the local path.
    const bool bralix = slot->camera() && slot->camera()->cameraType() == CameraType::bralix;
    auto task = bralix ? applyBralixFormat(std::move(slot)) : applyLocalFormat(std::move(slot));
    const bool applied = co_await std::move(task);
    co_return applied;
}

QCoro::Task<bool> ApplySimulationSlotStreamFormatUseCase::applyLocalFormat(
    std::shared_ptr<const ConfiguredSimulationSlot> slot) {
    const int slotIndex = slot->slotIndex();
    // The cast makes a network camera's session in this slot count the same as no session at all.
    const auto session =
        std::dynamic_pointer_cast<const LocalSimulationSlotSession>(sessionStore_.get(slotIndex));
    if (!session) {
        const auto missing = std::make_exception_ptr(
            StateError(QStringLiteral("Simulation slot is missing a prepared local camera.")));
        reportFailure(slotIndex, missing, "local", false);
        co_return false;
    }
    const ZnCameraHandle handle = session->cameraSession().handle;
    // A session replaced meanwhile by another camera's (another handle) is not this apply's to change.
    const auto sameCamera = [handle](const SimulationSlotSession& present) {
        // Checked against whatever the slot holds at the time of each update; a network camera's
        // session casts to null and is refused.
        const auto* local = dynamic_cast<const LocalSimulationSlotSession*>(&present);
        return local != nullptr && local->cameraSession().handle == handle;
    };
    try {
        const SimulationCamera resolved =
            resolver_.resolveCamera(session->camera(), *slot->config(), session.get());
        // A resolved record of another kind leaves this null and so ends in the same error as a
        // camera with no selected format.
        const auto* camera = dynamic_cast<const PreparedLocalCamera*>(resolved.get());
        const std::optional<LocalCameraFormatEntity> format =
            camera != nullptr ? camera->selectedFormat() : std::nullopt;
        if (!format) throw StateError(QStringLiteral("Simulation slot is missing a valid stream format."));
        const int formatIndex = format->formatIndex;
        // The applied index is not set here, so the comparison after the update is with the index
        // last recorded as applied.
        SimulationSlotSessionChanges desired;
        desired.camera = resolved;
        desired.desiredFormatIndex = formatIndex;
        // Stored before the device is called, so the desired format is on record while the call
        // runs and also if it fails.
        const auto present = sessionStore_.update(slotIndex, desired, sameCamera);
        // With format 3 resolved and 3 already applied, the device is not called again. With 2
        // applied, or none yet, the call goes ahead.
        if (present && present->appliedFormatIndex() == formatIndex) co_return true;

        devLogInfo(
            QStringLiteral("Applying stream format before streaming"), kApplyFormatTag,
            LogData{{QStringLiteral("slotIndex"), slotIndex}, {QStringLiteral("formatIndex"), formatIndex}});
        // The applied index is written only once this wait has ended without an exception, so a
        // failed call leaves the earlier one in place and the next apply tries again.
        auto setFormat = gateway_.setFormat(handle, formatIndex);
        co_await std::move(setFormat);
        // Onto the session present now: a desired index stored meanwhile stays, and stays pending.
        SimulationSlotSessionChanges applied;
        applied.appliedFormatIndex = formatIndex;
        // During the wait the slot may have been cleared or given to another camera; the update
        // then changes nothing. The result is still true, since it stands for the device call.
        sessionStore_.update(slotIndex, applied, sameCamera);
        co_return true;
    } catch (...) {
        // Whatever the resolver, the store or the device call throws ends here, so the awaiting
        // caller sees false and not an exception.
        reportFailure(slotIndex, std::current_exception(), "local", true);
    }
    co_return false;
}

QCoro::Task<bool> ApplySimulationSlotStreamFormatUseCase::applyBralixFormat(
    std::shared_ptr<const ConfiguredSimulationSlot> slot) {
    const int slotIndex = slot->slotIndex();
    const auto session =
        std::dynamic_pointer_cast<const BralixSimulationSlotSession>(sessionStore_.get(slotIndex));
    if (!session) {
        const auto missing = std::make_exception_ptr(
            StateError(QStringLiteral("Simulation slot is missing a prepared Bralix camera.")));
        reportFailure(slotIndex, missing, "bralix", false);
        co_return false;
    }
    // A network camera has no SDK handle to compare, so its address identifies it; the port is not
    // compared. The lambda holds its own copy, which stays valid across the wait.
    const QString ip = session->camera()->ip();
    const auto sameCamera = [ip](const SimulationSlotSession& present) {
        const auto* bralix = dynamic_cast<const BralixSimulationSlotSession*>(&present);
        return bralix != nullptr && bralix->camera()->ip() == ip;
    };
    try {
        const SimulationCamera resolved =
            resolver_.resolveCamera(session->camera(), *slot->config(), session.get());
        const auto record = std::dynamic_pointer_cast<const BralixEntity>(resolved);
        // The request below is made of the format's values, but the store keeps track by index, so
        // the session works out the index that belongs to the resolved record.
        const std::optional<int> position =
            record ? session->resolveDesiredFormatIndex(*record) : std::nullopt;
        // All three are needed: the record for the address, the format for the values to send and
        // the position for the desired and applied indexes.
        if (!record || !record->selectedStreamFormat() || !position) {
            throw StateError(QStringLiteral("Simulation slot is missing a valid Bralix format."));
        }
        const BralixStreamFormat format = *record->selectedStreamFormat();
        SimulationSlotSessionChanges desired;
        desired.camera = record;
        desired.desiredFormatIndex = *position;
        const auto present = sessionStore_.update(slotIndex, desired, sameCamera);
        // Both sides are optionals. The position is known to hold a value by now, so a session
        // with nothing applied yet never matches.
        if (present && present->appliedFormatIndex() == position) co_return true;

        devLogInfo(QStringLiteral("Applying Bralix stream format before streaming"), kApplyFormatTag,
                   LogData{{QStringLiteral("slotIndex"), slotIndex},
                           {QStringLiteral("formatIndex"), *position},
                           {QStringLiteral("ipAddress"), record->ip()},
                           {QStringLiteral("format"), format.format},
                           {QStringLiteral("width"), format.width},
                           {QStringLiteral("height"), format.height},
                           {QStringLiteral("framerate"), format.framerate}});
        // The height goes before the width: a format of 1920 by 1080 at 30 frames passes 30, 1080,
        // 1920 after the format name.
        auto update = bralixRepository_.updateStreamFormat(record->ip(), record->port(), format.format,
                                                           format.framerate, format.height, format.width);
        co_await std::move(update);
        SimulationSlotSessionChanges applied;
        applied.appliedFormatIndex = *position;
        // The address is compared again after the wait, so the index does not land on the session
        // of a camera that took over the slot.
        sessionStore_.update(slotIndex, applied, sameCamera);
        co_return true;
    } catch (...) {
        // The same ending as on the local path: logged, published and answered with false.
        reportFailure(slotIndex, std::current_exception(), "bralix", true);
    }
    co_return false;
}

void ApplySimulationSlotStreamFormatUseCase::reportFailure(int slotIndex, const std::exception_ptr& error,
                                                           const char* cameraType, bool log) {
    // A missing session is only published, while a failure met during the apply is logged as well.
    // The camera type goes into the log entry alone.
    if (log) {
        devLogError(QStringLiteral("Failed to apply simulation stream format"), kApplyFormatTag,
                    simulationErrorText(error), std::nullopt,
                    LogData{{QStringLiteral("slotIndex"), slotIndex},
                            {QStringLiteral("cameraType"), QString::fromLatin1(cameraType)}});
    }
    // The event names the slot and the operation, so a listener can tell this failure from those
    // of other slot operations.
    eventBus_.publish(std::make_shared<const SimulationOperationFailedEvent>(
        slotIndex, QString::fromLatin1(simulation_operation::kApplySimulationSlotStreamFormat),
        simulationErrorText(error)));
}

}  // namespace zv
