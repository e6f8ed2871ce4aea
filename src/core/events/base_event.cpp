/*
 * Builds an event's text from its concrete type name and its timestamp, written down to the
 * millisecond.
 */
#include "core/events/base_event.h"

namespace zv {

BaseEvent::~BaseEvent() = default;

QString BaseEvent::toString() const {
    return typeName() + QStringLiteral("(timestamp: ") + dateTimeTextForm(timestamp_) + QStringLiteral(")");
}

QString dateTimeTextForm(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }

}  // namespace zv
