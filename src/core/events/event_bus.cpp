#include "core/events/event_bus.h"

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"

namespace zv {

EventBus::EventBus() = default;
EventBus::~EventBus() = default;

EventBus& EventBus::instance() {
    static EventBus bus;
    return bus;
}

void EventBus::publish(std::shared_ptr<const BaseEvent> event) {
    if (!event) return;
    const quint64 sequence = ++published_;
    QMetaObject::invokeMethod(
        this, [this, event = std::move(event), sequence] { emit delivered(event, sequence); },
        Qt::QueuedConnection);
}

void EventBus::reportListenerFailure(const std::exception_ptr& e) {
    // A throwing listener must not unwind through the event loop or starve later listeners.
    devLogError(QStringLiteral("Event listener failed"), QStringLiteral("EventBus"), errorText(e));
}

}  // namespace zv
