/*
 * Defines the messages by which the recondition phases report to the rest of the application
 * through the event bus. A phase publishes a started event, then progress values, then either a
 * completed or a failed event; the wait for the camera ends in a detected or a failed
 * reconnection. Values are set in the constructor and have no setters, so an event stays as it was
 * published. The classes with a payload add it to the text form, and two short-lived macros
 * generate the classes that differ in name alone.
 */
#pragma once

#include <optional>

#include "core/events/base_event.h"
#include "features/local_camera/domain/entities/device_type.h"

namespace zv {

// Family of the recondition tool's events on the application bus.
class ReconditionEvent : public BaseEvent {
public:
    using BaseEvent::BaseEvent;
};

// A finished scan; no device is the "nothing connected" signal.
class DeviceScannedEvent final : public ReconditionEvent {
public:
    // The default time is evaluated at each construction, so an event made without a timestamp
    // carries the moment it was created.
    explicit DeviceScannedEvent(std::optional<DetectedDevice> device,
                                QDateTime timestamp = QDateTime::currentDateTime())
        : ReconditionEvent(std::move(timestamp)), device_(device) {}
    // Empty after a scan that found nothing, so test it before reading the device type.
    const std::optional<DetectedDevice>& device() const { return device_; }
    QString typeName() const override { return QStringLiteral("DeviceScannedEvent"); }
    QString toString() const override;

private:
    std::optional<DetectedDevice> device_;
};

// Events that carry nothing but their time.
#define ZV_RECONDITION_PLAIN_EVENT(Name)                                    \
    class Name final : public ReconditionEvent {                            \
    public:                                                                 \
        explicit Name(QDateTime timestamp = QDateTime::currentDateTime())   \
            : ReconditionEvent(std::move(timestamp)) {}                     \
        QString typeName() const override { return QStringLiteral(#Name); } \
    };

// The macro turns the class name into the typeName() text, so the two cannot drift apart. These
// classes add no toString() of their own and keep the inherited one.
ZV_RECONDITION_PLAIN_EVENT(UsbPhaseStartedEvent)
ZV_RECONDITION_PLAIN_EVENT(SensorPhaseStartedEvent)
ZV_RECONDITION_PLAIN_EVENT(SensorPhaseCompletedEvent)
#undef ZV_RECONDITION_PLAIN_EVENT

// A progress percentage of the USB or the sensor phase.
class ReconditionProgressEvent : public ReconditionEvent {
public:
    // The time has no default here, since the derived classes supply it. The value is stored as
    // given, with no check that it lies between 0 and 100.
    ReconditionProgressEvent(int progress, QDateTime timestamp)
        : ReconditionEvent(std::move(timestamp)), progress_(progress) {}
    int progress() const { return progress_; }
    QString toString() const override;

private:
    int progress_;
};

// A type of its own, although it adds no data, so that a listener can tell USB progress from
// sensor progress without reading a phase field.
class UsbPhaseProgressEvent final : public ReconditionProgressEvent {
public:
    explicit UsbPhaseProgressEvent(int progress, QDateTime timestamp = QDateTime::currentDateTime())
        : ReconditionProgressEvent(progress, std::move(timestamp)) {}
    QString typeName() const override { return QStringLiteral("UsbPhaseProgressEvent"); }
};

// Published for the pre-flash as well as for the final sensor image, so the value can fall back
// when the second stream begins.
class SensorPhaseProgressEvent final : public ReconditionProgressEvent {
public:
    explicit SensorPhaseProgressEvent(int progress, QDateTime timestamp = QDateTime::currentDateTime())
        : ReconditionProgressEvent(progress, std::move(timestamp)) {}
    QString typeName() const override { return QStringLiteral("SensorPhaseProgressEvent"); }
};

class UsbPhaseCompletedEvent final : public ReconditionEvent {
public:
    // The USB phase passes true when the device it wrote was a boot loader, and false for a
    // working camera.
    explicit UsbPhaseCompletedEvent(bool needsRemoveDevice,
                                    QDateTime timestamp = QDateTime::currentDateTime())
        : ReconditionEvent(std::move(timestamp)), needsRemoveDevice_(needsRemoveDevice) {}
    bool needsRemoveDevice() const { return needsRemoveDevice_; }
    QString typeName() const override { return QStringLiteral("UsbPhaseCompletedEvent"); }
    QString toString() const override;

private:
    bool needsRemoveDevice_;
};

// A phase that ended with a failure; the message is the failure text shown to the user.
class ReconditionFailureEvent : public ReconditionEvent {
public:
    // Both arguments are taken by value and moved on, so the event owns its message and does not
    // depend on the exception the text came from.
    ReconditionFailureEvent(QString errorMessage, QDateTime timestamp)
        : ReconditionEvent(std::move(timestamp)), errorMessage_(std::move(errorMessage)) {}
    const QString& errorMessage() const { return errorMessage_; }
    QString toString() const override;

private:
    QString errorMessage_;
};

// Same scheme as the plain events, with a message placed before the optional time; toString()
// comes from the failure base class.
#define ZV_RECONDITION_FAILURE_EVENT(Name)                                                      \
    class Name final : public ReconditionFailureEvent {                                         \
    public:                                                                                     \
        explicit Name(QString errorMessage, QDateTime timestamp = QDateTime::currentDateTime()) \
            : ReconditionFailureEvent(std::move(errorMessage), std::move(timestamp)) {}         \
        QString typeName() const override { return QStringLiteral(#Name); }                     \
    };

// Three separate types, so a listener knows which step failed without parsing the message.
ZV_RECONDITION_FAILURE_EVENT(UsbPhaseFailedEvent)
ZV_RECONDITION_FAILURE_EVENT(ReconnectionFailedEvent)
ZV_RECONDITION_FAILURE_EVENT(SensorPhaseFailedEvent)
#undef ZV_RECONDITION_FAILURE_EVENT

// The camera is back after its bridge was rewritten. Its text form shows only the time.
class ReconnectionDetectedEvent final : public ReconditionEvent {
public:
    // Takes a device rather than an optional one: unlike a finished scan, this event cannot be
    // built without a camera to report.
    explicit ReconnectionDetectedEvent(DetectedDevice device,
                                       QDateTime timestamp = QDateTime::currentDateTime())
        : ReconditionEvent(std::move(timestamp)), device_(device) {}
    const DetectedDevice& device() const { return device_; }
    QString typeName() const override { return QStringLiteral("ReconnectionDetectedEvent"); }

private:
    DetectedDevice device_;
};

}  // namespace zv
