/*
 * Takes a slot's session out of the store, awaits its release, runs the optional callbacks and
 * then publishes the clearing. An exception in one of these steps skips the rest and is logged and
 * published as a failed operation.
 */
#include "features/simulation/grid/domain/usecases/clear_simulation_slot_usecase.h"

#include <exception>
#include <memory>
#include <utility>

#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "core/utils/app_logger.h"
#include "features/simulation/grid/domain/events/simulation_events.h"
#include "features/simulation/grid/domain/services/simulation_slot_session_store_impl.h"
#include "features/simulation/grid/domain/utils/simulation_error_text.h"

namespace zv {

QCoro::Task<> ClearSimulationSlotUseCase::operator()(int slotIndex, bool deviceDisconnected) {
    std::exception_ptr failure;
    try {
        auto session = c_.sessionStore.take(slotIndex);
        // A slot without a session has nothing to release, yet the callbacks and the cleared event
        // still follow.
        if (session) {
            auto releasing = release_(std::move(session), deviceDisconnected);
            co_await std::move(releasing);
        }
        // Calling an empty std::function would throw and turn the clearing into a reported
        // failure.
        if (clearSoftwareFrame_) clearSoftwareFrame_(slotIndex);
        if (clearFps_) clearFps_(slotIndex);
        c_.eventBus.publish(std::make_shared<const SimulationSlotClearedEvent>(slotIndex));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    const QString message = simulationErrorText(failure);
    devLogError(QStringLiteral("Failed to clear simulation slot"), QString::fromLatin1(kLogTag), message,
                std::nullopt, LogData{{QStringLiteral("slotIndex"), slotIndex}});
    c_.eventBus.publish(std::make_shared<const SimulationOperationFailedEvent>(
        slotIndex, QString::fromLatin1(simulation_operation::kClearSimulationSlot), message));
}

}  // namespace zv
