#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

#include <QObject>

#include "core/events/base_event.h"

namespace zv {

// The process-wide bus of domain events. Delivery is always queued to the event loop, never
// inside publish(); an event reaches the listeners that were subscribed when it was published
// and are still subscribed when it is delivered, in subscription order. No replay.
class EventBus : public QObject {
    Q_OBJECT
public:
    EventBus();
    ~EventBus() override;

    static EventBus& instance();

    // Never fails and never waits. UI thread only. Shared: one immutable event reaches every listener,
    // each of which may keep it.
    void publish(std::shared_ptr<const BaseEvent> event);

    // Subscribes to the events of type T (a family base, a concrete event or BaseEvent). The
    // subscription ends with context or with QObject::disconnect(returned connection).
    template <class T>
    QMetaObject::Connection on(QObject* context, std::function<void(std::shared_ptr<const T>)> listener) {
        const quint64 subscribedAfter = published_.load();
        return connect(this, &EventBus::delivered, context,
                       [subscribedAfter, listener = std::move(listener)](
                           const std::shared_ptr<const BaseEvent>& e, quint64 sequence) {
                           if (sequence <= subscribedAfter) return;
                           auto typed = std::dynamic_pointer_cast<const T>(e);
                           if (!typed) return;
                           try {
                               listener(std::move(typed));
                           } catch (...) {
                               reportListenerFailure(std::current_exception());
                           }
                       });
    }

signals:
    void delivered(const std::shared_ptr<const BaseEvent>& event, quint64 sequence);

private:
    static void reportListenerFailure(const std::exception_ptr& e);
    std::atomic<quint64> published_{0};
};

}  // namespace zv
