/*
 * Reads a property through the repository, adjusts its range, checks it for completeness and
 * publishes the result before the caller receives it. The work sits in a free coroutine that holds
 * pointers and a weak lifetime token instead of the use case. The token is checked once the read
 * has ended, because the bus may be used only while the use case still exists.
 */
#include "features/property_controls/domain/usecases/get_property_usecase.h"

#include <exception>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "features/property_controls/domain/events/property_events.h"
#include "features/property_controls/domain/exceptions/property_control_exceptions.h"
#include "features/property_controls/domain/repositories/property_repository.h"
#include "features/property_controls/domain/services/property_effective_range_resolver.h"
#include "features/property_controls/domain/usecases/property_failure_reporting.h"

namespace zv {

namespace {

const QString kGetOperation = QStringLiteral("get property");

// Takes its collaborators by value so that a read in flight never depends on the use case; the
// repository and the bus outlive every read.
QCoro::Task<Property> readProperty(PropertyRepository* repository, EventBus* bus,
                                   std::weak_ptr<const bool> alive, PropertyIdentifier id,
                                   PropertyOperationTarget target) {
    std::optional<Property> property;
    std::exception_ptr failure;
    try {
        auto read = repository->getProperty(target, id);
        const Property raw = co_await std::move(read);
        // Comes before the completeness check, so a max that the resolver fills in counts as
        // present.
        property = PropertyEffectiveRangeResolver{}.applyToProperty(raw, target);
        if (!property->isComplete()) {
            // Thrown inside the try block so that incomplete data takes the same path as a failed
            // read.
            throw PropertyValidationException(
                QStringLiteral("Property %1 has incomplete data: %2").arg(id.name(), property->toString()));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Must come before any use of bus. The caller still gets an exception: the read's own failure
    // if there was one, otherwise a StateError in place of the property.
    if (alive.expired()) {
        if (failure) std::rethrow_exception(failure);
        throw StateError(QStringLiteral("Property %1 was read after its services ended").arg(id.name()));
    }
    if (failure) {
        reportPropertyFailure(failure, *bus, kGetOperation, id, target);
        std::rethrow_exception(failure);
    }
    bus->publish(std::make_shared<const PropertyRetrievedEvent>(*property, id, target));
    const Property result = *property;
    co_return result;
}

}  // namespace

GetPropertyUseCase::GetPropertyUseCase(PropertyRepository& repository, EventBus& eventBus)
    : repository_(repository), eventBus_(eventBus) {}

QCoro::Task<Property> GetPropertyUseCase::operator()(PropertyIdentifier id,
                                                     PropertyOperationTarget target) const {
    // alive_ is passed as a weak_ptr, so a running read does not keep the token from expiring.
    return readProperty(&repository_, &eventBus_, alive_, id, std::move(target));
}

}  // namespace zv
