/*
 * Checks a value against a property the caller has already read and writes it if it fits, without
 * a fresh read. writeValue resolves the effective range, calls validate and awaits the write
 * inside one try block, so a refused value and a failed write leave by the same route:
 * reportPropertyFailure, then a rethrow. The change event is published only after a successful
 * write.
 */
#include "features/property_controls/domain/usecases/set_property_value_usecase.h"

#include <exception>

#include <qcoro/qcorotask.h>

#include "core/events/event_bus.h"
#include "features/property_controls/domain/events/property_events.h"
#include "features/property_controls/domain/exceptions/property_control_exceptions.h"
#include "features/property_controls/domain/repositories/property_repository.h"
#include "features/property_controls/domain/services/property_effective_range_resolver.h"
#include "features/property_controls/domain/usecases/property_failure_reporting.h"

namespace zv {

namespace {

const QString kSetOperation = QStringLiteral("set property value");

QCoro::Task<void> writeValue(PropertyRepository* repository, EventBus* bus, Property current,
                             PropertyIdentifier id, PropertyOperationTarget target, int value) {
    std::exception_ptr failure;
    try {
        // Validation comes before the repository call, so a refused value is never sent. The range
        // used is the one the resolver gives for this target, not the raw range in current.
        SetPropertyValueUseCase::validate(PropertyEffectiveRangeResolver{}.applyToProperty(current, target),
                                          id, value);
        // No mode flag goes with the value, unlike in a reset with a requested mode.
        auto written = repository->setPropertyValue(target, id, value, std::nullopt);
        co_await std::move(written);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        reportPropertyFailure(failure, *bus, kSetOperation, id, target);
        std::rethrow_exception(failure);
    }
    // Carries the value that was asked for, not one read back. It stands outside the try block, so
    // an exception from publishing is not reported as a failed write.
    bus->publish(
        std::make_shared<const PropertyValueChangedEvent>(value, id, PropertyChangeSource::userSet, target));
}

}  // namespace

SetPropertyValueUseCase::SetPropertyValueUseCase(PropertyRepository& repository, EventBus& eventBus)
    : repository_(repository), eventBus_(eventBus) {}

QCoro::Task<void> SetPropertyValueUseCase::operator()(Property current, PropertyIdentifier id,
                                                      PropertyOperationTarget target, int value) const {
    return writeValue(&repository_, &eventBus_, current, id, std::move(target), value);
}

// The checks run in a fixed order, bounds present, then range, then step, and the first that fails
// raises.
void SetPropertyValueUseCase::validate(const Property& effective, PropertyIdentifier id, int value) {
    const QString name = id.name();
    // Both bounds are required: without them no value is accepted, and the dereferences below rely
    // on this check.
    if (!effective.min || !effective.max) {
        throw PropertyValidationException(
            QStringLiteral("Cannot validate %1: missing min/max range data").arg(name));
    }
    const int min = *effective.min;
    const int max = *effective.max;
    // Both ends are inclusive: with a range of 10 to 50, the values 10 and 50 pass while 9 and 51
    // are refused.
    if (value < min || value > max) {
        throw PropertyValidationException(QStringLiteral("Value %1 is out of range [%2-%3] for property %4")
                                              .arg(value)
                                              .arg(min)
                                              .arg(max)
                                              .arg(name));
    }
    // A step of 0 or less would divide by zero; such a range has no grid to align to.
    if (effective.step && *effective.step > 0 && (value - min) % *effective.step != 0) {
        // The grid starts at min, not at 0. With min 10 and step 5, 20 passes, while 22 leaves a
        // remainder of 2 and is refused. Even max is refused when it lies off the grid, such as 10
        // in a range from 0 with step 3.
        throw PropertyValidationException(
            QStringLiteral("Value %1 does not align with step size %2 for property %3")
                .arg(value)
                .arg(*effective.step)
                .arg(name));
    }
}

}  // namespace zv
