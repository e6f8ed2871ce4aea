/*
 * Reads a property, takes its effective default, writes that default and publishes the outcome.
 * Both public entry points forward to the one coroutine resetToDefault, so they cannot drift
 * apart. Errors from the read, from the check for a default and from the write meet in one
 * handler, pass through reportPropertyFailure and are rethrown. The success event is reached only
 * when all three steps went through.
 */
#include "features/property_controls/domain/usecases/reset_property_usecase.h"

#include <exception>

#include <qcoro/qcorotask.h>

#include "core/events/event_bus.h"
#include "core/utils/app_logger.h"
#include "features/property_controls/domain/events/property_events.h"
#include "features/property_controls/domain/exceptions/property_control_exceptions.h"
#include "features/property_controls/domain/repositories/property_repository.h"
#include "features/property_controls/domain/services/property_effective_range_resolver.h"
#include "features/property_controls/domain/usecases/property_failure_reporting.h"

namespace zv {

namespace {

const QString kResetPropertyTag = QStringLiteral("ResetPropertyUseCase");
const QString kResetOperation = QStringLiteral("reset property");

QCoro::Task<Property> resetToDefault(PropertyRepository* repository, EventBus* bus, PropertyIdentifier id,
                                     PropertyOperationTarget target, std::optional<PropertyMode> mode) {
    // Stays empty until the write has succeeded. Past the failure block below it is always set,
    // which is why it is dereferenced there without a check.
    std::optional<Property> result;
    std::exception_ptr failure;
    try {
        auto read = repository->getProperty(target, id);
        const Property raw = co_await std::move(read);
        // The default comes from the resolver's version of the property, not from the raw read,
        // and the returned property is built from that version too.
        const Property property = PropertyEffectiveRangeResolver{}.applyToProperty(raw, target);
        // Tested before the write, so a property without a default raises and nothing is written
        // for it.
        if (!property.defaultValue) {
            throw PropertyValidationException(
                QStringLiteral("Cannot reset %1: missing default value").arg(id.name()));
        }
        // Without a requested mode no flag is passed to the repository, and the result keeps the
        // mode that was read.
        const std::optional<int> flag = mode ? std::optional<int>(propertyModeFlag(*mode)) : std::nullopt;
        auto written = repository->setPropertyValue(target, id, *property.defaultValue, flag);
        co_await std::move(written);
        result = property;
        // The result is composed, not read back: a property read with value 70 and default 50 is
        // returned and announced with value 50.
        result->value = property.defaultValue;
        if (mode) result->mode = mode;
    } catch (...) {
        failure = std::current_exception();
    }
    // A null return only skips the warning; the exception is rethrown in either case.
    if (failure) {
        if (const PropertyControlException* error =
                reportPropertyFailure(failure, *bus, kResetOperation, id, target)) {
            devLogWarning(QStringLiteral("Failed to reset property %1: %2").arg(id.name(), error->reason()),
                          kResetPropertyTag);
        }
        std::rethrow_exception(failure);
    }
    // Published outside the try block, so an exception from publishing is not reported as a failed
    // reset.
    bus->publish(std::make_shared<const PropertyResetEvent>(*result, id, target));
    devLogInfo(QStringLiteral("Successfully reset property ") + id.name(), kResetPropertyTag);
    const Property reset = *result;
    co_return reset;
}

}  // namespace

ResetPropertyUseCase::ResetPropertyUseCase(PropertyRepository& repository, EventBus& eventBus)
    : repository_(repository), eventBus_(eventBus) {}

QCoro::Task<Property> ResetPropertyUseCase::operator()(PropertyIdentifier id, PropertyOperationTarget target,
                                                       std::optional<PropertyMode> mode) const {
    return resetToDefault(&repository_, &eventBus_, id, std::move(target), mode);
}

QCoro::Task<Property> ResetPropertyUseCase::resetProperty(PropertyIdentifier id,
                                                          PropertyOperationTarget target,
                                                          std::optional<PropertyMode> mode) const {
    return resetToDefault(&repository_, &eventBus_, id, std::move(target), mode);
}

}  // namespace zv
