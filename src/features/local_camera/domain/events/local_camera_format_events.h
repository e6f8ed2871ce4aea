/*
 * Carries a camera's device path and format index in an event that cannot be changed through its
 * public interface. The base holds the data and has a protected constructor, so only derived
 * events can be created; the final class adds the type name.
 */
#pragma once

#include <utility>

#include <QDateTime>
#include <QString>

#include "core/events/base_event.h"

namespace zv {

// Family base of the stream format events of local cameras.
class LocalCameraFormatEvent : public BaseEvent {
public:
    const QString& devicePath() const { return devicePath_; }
    int formatIndex() const { return formatIndex_; }

protected:
    LocalCameraFormatEvent(QString devicePath, int formatIndex, QDateTime timestamp)
        : BaseEvent(std::move(timestamp)), devicePath_(std::move(devicePath)), formatIndex_(formatIndex) {}

private:
    QString devicePath_;
    int formatIndex_;
};

// The main camera now streams with formatIndex.
class MainLocalCameraFormatChangedEvent final : public LocalCameraFormatEvent {
public:
    // The default timestamp is evaluated at each call, so it is the time the event is created.
    MainLocalCameraFormatChangedEvent(QString devicePath, int formatIndex,
                                      QDateTime timestamp = QDateTime::currentDateTime())
        : LocalCameraFormatEvent(std::move(devicePath), formatIndex, std::move(timestamp)) {}

    QString typeName() const override { return QStringLiteral("MainLocalCameraFormatChangedEvent"); }
};

}  // namespace zv
