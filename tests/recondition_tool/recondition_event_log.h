/*
 * Turns the events of one bus into short text lines, so that a test can compare a whole phase with
 * a list of strings. The constructor subscribes, each delivery is formatted by describe() and
 * appended to lines, and valuesOf() reads that list back by event type.
 */
#pragma once

#include <QObject>
#include <QStringList>

#include "core/events/event_bus.h"
#include "features/recondition_tool/domain/events/recondition_events.h"

namespace zv::test {

// Records the recondition events delivered on a bus in a compact form: "UsbPhaseProgressEvent 50",
// "UsbPhaseCompletedEvent true", "SensorPhaseFailedEvent <message>", "ReconnectionDetectedEvent quorbelHZA".
class ReconditionEventLog : public QObject {
public:
    explicit ReconditionEventLog(EventBus& bus) {
        bus.on<ReconditionEvent>(
            this, [this](const std::shared_ptr<const ReconditionEvent>& e) { lines << describe(*e); });
    }
    static QString describe(const ReconditionEvent& e) {
        // Progress and failure are matched by a shared type, so one branch serves several phases
        // and typeName() tells them apart.
        if (const auto* p = dynamic_cast<const ReconditionProgressEvent*>(&e)) {
            return e.typeName() + QLatin1Char(' ') + QString::number(p->progress());
        }
        if (const auto* c = dynamic_cast<const UsbPhaseCompletedEvent*>(&e)) {
            return e.typeName() +
                   (c->needsRemoveDevice() ? QStringLiteral(" true") : QStringLiteral(" false"));
        }
        if (const auto* f = dynamic_cast<const ReconditionFailureEvent*>(&e)) {
            return e.typeName() + QLatin1Char(' ') + f->errorMessage();
        }
        if (const auto* d = dynamic_cast<const ReconnectionDetectedEvent*>(&e)) {
            return e.typeName() + QLatin1Char(' ') + DeviceTypeX::name(d->device().deviceType);
        }
        return e.typeName();
    }
    // Only the lines of one event type, without the type name.
    QStringList valuesOf(const QString& type) const {
        QStringList out;
        for (const QString& l : lines) {
            // The added space keeps out events logged without a value. For "UsbPhaseProgressEvent
            // 50" the type has 21 characters, so the cut starts at 22 and leaves "50".
            if (l.startsWith(type + QLatin1Char(' '))) out << l.mid(type.size() + 1);
        }
        return out;
    }
    QStringList lines;
};

}  // namespace zv::test
