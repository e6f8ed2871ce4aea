/*
 * Replaces the camera side of the property use cases, so a test can script what a property reads
 * as, make chosen calls fail and compare text logs of what was asked. A use case is given the
 * repository and the recorder's bus; its reads come from the table, its calls land in a string
 * list, and its events are collected. Writes are recorded without changing the table, so a read
 * after a write still gives the scripted value.
 */
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "core/events/event_bus.h"
#include "features/property_controls/domain/events/property_events.h"
#include "features/property_controls/domain/exceptions/property_control_exceptions.h"
#include "features/property_controls/domain/repositories/property_repository.h"
#include "features/property_controls/domain/services/property_bulk_reset_service.h"
#include "support/test_support.h"

namespace zv::test {

// Everything published on its own bus, once delivered.
class EventRecorder {
public:
    // The handler captures this. The QObject member makes the recorder neither copyable nor
    // movable, so the captured pointer stays that of the one recorder.
    EventRecorder() {
        bus->on<BaseEvent>(&context_,
                           [this](std::shared_ptr<const BaseEvent> e) { events.push_back(std::move(e)); });
    }

    // T may be a base class: the cast keeps derived events too, so of<BaseEvent>() returns
    // everything recorded. The results share ownership and survive a clear().
    template <class T>
    std::vector<std::shared_ptr<const T>> of() {
        settle();
        std::vector<std::shared_ptr<const T>> out;
        for (const auto& e : events) {
            if (auto typed = std::dynamic_pointer_cast<const T>(e)) out.push_back(typed);
        }
        return out;
    }
    // "PropertyRetrievedEvent:brightness", in publication order.
    QStringList names() {
        settle();
        QStringList out;
        for (const auto& e : events) {
            const auto* p = dynamic_cast<const PropertyEvent*>(e.get());
            out << e->typeName() + (p ? QStringLiteral(":") + p->propertyId().name() : QString());
        }
        return out;
    }
    // Settling before the wipe keeps an event published earlier from arriving afterwards and being
    // counted in the next part of a test.
    void clear() {
        settle();
        events.clear();
    }

    std::shared_ptr<EventBus> bus = std::make_shared<EventBus>();
    std::vector<std::shared_ptr<const BaseEvent>> events;

private:
    QObject context_;
};

// A repository that answers from a table and records every call: "get(brightness)",
// "set(brightness=5,flag=1)" ("flag=none" without one), "value(gain)", "range(gain)",
// "exposure", "gain".
class ScriptedRepository final : public PropertyRepository {
public:
    std::map<PropertyIdentifier, Property> properties;
    // Calls on these identifiers fail with PropertySdkException "boom <name>".
    std::set<PropertyIdentifier> failing;
    bool failLiveReadings = false;
    int liveExposure = 15000;
    int liveGain = 9;
    QStringList calls;

    void put(const Property& p) { properties.insert_or_assign(p.id, p); }

    // An identifier with no entry reads as 5 in the range 0 to 10, step 1, default 5, so a test
    // need only put() what differs. It ignores failing, so a test can still build a property whose
    // calls are scripted to fail.
    Property propertyFor(PropertyIdentifier id) const {
        auto it = properties.find(id);
        if (it != properties.end()) return it->second;
        return Property{id, 5, 0, 10, 1, 5, PropertyMode::manual};
    }

    QCoro::Task<Property> getProperty(PropertyOperationTarget, PropertyIdentifier id) override {
        // Recorded before the failure check, so a call that throws still shows in the log.
        calls << QStringLiteral("get(%1)").arg(id.name());
        failIfScripted(id);
        co_return propertyFor(id);
    }
    QCoro::Task<PropertyValue> getPropertyValue(PropertyOperationTarget, PropertyIdentifier id) override {
        calls << QStringLiteral("value(%1)").arg(id.name());
        failIfScripted(id);
        const Property p = propertyFor(id);
        // A property without a value is reported as 0 here, whereas getProperty hands on the empty
        // optional.
        co_return PropertyValue{p.value.value_or(0), p.mode};
    }
    QCoro::Task<PropertyRange> getPropertyRange(PropertyOperationTarget, PropertyIdentifier id) override {
        calls << QStringLiteral("range(%1)").arg(id.name());
        failIfScripted(id);
        const Property p = propertyFor(id);
        co_return PropertyRange{*p.min, *p.max, *p.step, *p.defaultValue};
    }
    QCoro::Task<void> setPropertyValue(PropertyOperationTarget, PropertyIdentifier id, int value,
                                       std::optional<int> modeFlag) override {
        calls << QStringLiteral("set(%1=%2,flag=%3)")
                     .arg(id.name())
                     .arg(value)
                     .arg(modeFlag ? QString::number(*modeFlag) : QStringLiteral("none"));
        failIfScripted(id);
        co_return;
    }
    QCoro::Task<int> getCurrentExposure(PropertyOperationTarget) override {
        calls << QStringLiteral("exposure");
        // Live readings take no identifier, so they fail by this flag and not through failing.
        if (failLiveReadings) throw PropertySdkException(QStringLiteral("boom exposure"));
        co_return liveExposure;
    }
    QCoro::Task<int> getCurrentGain(PropertyOperationTarget) override {
        calls << QStringLiteral("gain");
        if (failLiveReadings) throw PropertySdkException(QStringLiteral("boom gain"));
        co_return liveGain;
    }

private:
    void failIfScripted(PropertyIdentifier id) const {
        if (failing.count(id)) throw PropertySdkException(QStringLiteral("boom ") + id.name());
    }
};

class RecordingBulkReset final : public PropertyBulkResetService {
public:
    QCoro::Task<void> resetIspProperties(PropertyOperationTarget target) override {
        calls << QStringLiteral("resetIspProperties(%1)").arg(target.cameraId);
        co_return;
    }
    QStringList calls;
};

// Rethrowing gives access to the object behind an exception_ptr. A null pointer and an exception
// of another type both give nullopt.
template <class E>
std::optional<E> as(const std::exception_ptr& p) {
    try {
        if (p) std::rethrow_exception(p);
    } catch (const E& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

// The failure task throws, or nullptr when it completes.
template <class T>
std::exception_ptr failureOf(QCoro::Task<T>&& task) {
    try {
        await(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

}  // namespace zv::test
