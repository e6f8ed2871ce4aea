#pragma once

#include <utility>

#include <QDateTime>
#include <QString>

namespace zv {

// Base of every domain event; each event takes the current local time when it is created.
class BaseEvent {
public:
    explicit BaseEvent(QDateTime timestamp = QDateTime::currentDateTime())
        : timestamp_(std::move(timestamp)) {}
    virtual ~BaseEvent();

    QDateTime timestamp() const { return timestamp_; }
    // The concrete event type's name, e.g. "OspProfileSavedEvent".
    virtual QString typeName() const = 0;
    // "<TypeName>(timestamp: 2026-01-01 12:00:00.000)"; families with more to say override it.
    virtual QString toString() const;

private:
    QDateTime timestamp_;
};

// The text form of a date and time in events: "yyyy-MM-dd HH:mm:ss.zzz".
QString dateTimeTextForm(const QDateTime& t);

}  // namespace zv
