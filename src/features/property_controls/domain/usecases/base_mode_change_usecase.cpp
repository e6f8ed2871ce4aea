/*
 * Runs the write and read steps of a mode change as static coroutines that work on copied
 * arguments. setModeAndRefreshProperties writes the mode and then re-reads the dependent
 * properties, while rewriteWithMode reads a value and writes it back with a flag; both write
 * through setPropertyAndRefresh. Each step catches its own failure and hands it to failStep, which
 * reports and rethrows it. Callers of a step must therefore let the exception pass, or one failure
 * would be announced twice.
 */
#include "features/property_controls/domain/usecases/base_mode_change_usecase.h"

#include <qcoro/qcorotask.h>

#include "core/events/event_bus.h"
#include "core/utils/app_logger.h"
#include "features/property_controls/domain/events/property_events.h"
#include "features/property_controls/domain/exceptions/property_control_exceptions.h"
#include "features/property_controls/domain/repositories/property_repository.h"
#include "features/property_controls/domain/usecases/property_failure_reporting.h"

namespace zv {

BaseModeChangeUseCase::BaseModeChangeUseCase(PropertyRepository& repository, EventBus& eventBus, QString tag)
    : context_{&repository, &eventBus, std::move(tag)} {}

void BaseModeChangeUseCase::failStep(const Context& context, const std::exception_ptr& failure,
                                     const QString& operation, PropertyIdentifier id,
                                     const PropertyOperationTarget& target) {
    // Errors of other types skip the log and the event and are only rethrown. The pointer stays
    // usable here because failure keeps the exception object alive.
    if (const PropertyControlException* error = asPropertyError(failure)) {
        devLogWarning(operation + QStringLiteral(" failed: ") + error->reason(), context.tag);
        reportPropertyFailure(failure, *context.bus, operation, id, target);
    }
    std::rethrow_exception(failure);
}

QCoro::Task<void> BaseModeChangeUseCase::setPropertyAndRefresh(Context context,
                                                               PropertyOperationTarget target,
                                                               PropertyIdentifier id, int value,
                                                               QString operation,
                                                               std::optional<int> modeFlag) {
    std::exception_ptr failure;
    try {
        // The task is held in a named local so that it lives in the coroutine frame while it is
        // awaited.
        auto written = context.repository->setPropertyValue(target, id, value, modeFlag);
        co_await std::move(written);
        // Published before the re-read, so when the write succeeds and the read fails, listeners
        // get the change first and then the failure.
        context.bus->publish(std::make_shared<const PropertyValueChangedEvent>(
            value, id, PropertyChangeSource::userSet, target));
        // The camera may have stored something other than the value sent, so the second event
        // carries what it reports now.
        auto read = context.repository->getProperty(target, id);
        const Property property = co_await std::move(read);
        context.bus->publish(std::make_shared<const PropertyRetrievedEvent>(property, id, target));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) failStep(context, failure, operation, id, target);
}

QCoro::Task<void> BaseModeChangeUseCase::refreshPropertiesConcurrently(Context context, QString operation,
                                                                       std::vector<PropertyIdentifier> ids,
                                                                       PropertyOperationTarget target) {
    std::vector<QCoro::Task<Property>> reads;
    reads.reserve(ids.size());
    // A QCoro task starts running when it is called, so this loop launches the reads before the
    // first one is awaited.
    for (const PropertyIdentifier& id : ids) reads.push_back(context.repository->getProperty(target, id));

    std::exception_ptr firstFailure;
    std::optional<PropertyIdentifier> firstFailedId;
    // Awaits in list order, whichever read ends first, and goes on after a failure so that no read
    // is left running. If the second and fourth of four reads fail, the first and third are
    // announced, the second's failure is raised and the fourth's is dropped.
    for (std::size_t i = 0; i < reads.size(); ++i) {
        try {
            auto read = std::move(reads[i]);
            const Property property = co_await std::move(read);
            context.bus->publish(std::make_shared<const PropertyRetrievedEvent>(property, ids[i], target));
        } catch (...) {
            if (!firstFailure) {
                firstFailure = std::current_exception();
                firstFailedId = ids[i];
            }
        }
    }
    if (firstFailure) failStep(context, firstFailure, operation, *firstFailedId, target);
}

QCoro::Task<void> BaseModeChangeUseCase::rewriteWithMode(Context context, PropertyOperationTarget target,
                                                         PropertyIdentifier id, int modeFlag,
                                                         QString operation) {
    std::optional<int> current;
    std::exception_ptr failure;
    try {
        auto read = context.repository->getPropertyValue(target, id);
        const PropertyValue value = co_await std::move(read);
        current = value.value;
    } catch (...) {
        failure = std::current_exception();
    }
    // failStep does not return, so current holds a value once this line is passed.
    if (failure) failStep(context, failure, operation, id, target);
    // Awaited outside the try block because setPropertyAndRefresh already reports its own failures
    // under the same operation.
    auto write = setPropertyAndRefresh(context, target, id, *current, operation, modeFlag);
    co_await std::move(write);
}

QCoro::Task<void> BaseModeChangeUseCase::setModeAndRefreshProperties(Context context, QString label,
                                                                     PropertyIdentifier modeId, int modeValue,
                                                                     std::vector<PropertyIdentifier> ids,
                                                                     PropertyOperationTarget target) {
    const QString setOperation = QStringLiteral("set %1 mode").arg(label);
    // For the label "exposure" the operations read "set exposure mode" and "refresh exposure
    // properties". No flag goes with this write.
    auto set = setPropertyAndRefresh(context, target, modeId, modeValue, setOperation, std::nullopt);
    // A failed write throws here, so the refresh starts only after the mode was written and read
    // back.
    co_await std::move(set);
    const QString refreshOperation = QStringLiteral("refresh %1 properties").arg(label);
    auto refresh = refreshPropertiesConcurrently(context, refreshOperation, std::move(ids), target);
    co_await std::move(refresh);
}

}  // namespace zv
