/*
 * Builds the text forms of the recondition events that carry a value. Each one opens with
 * typeName() and its own field, and a shared helper adds the time and the closing parenthesis, as
 * in "UsbPhaseProgressEvent(progress: 40, timestamp: ...)".
 */
#include "features/recondition_tool/domain/events/recondition_events.h"

namespace zv {

namespace {
// The head must already hold the opening parenthesis and end with ", ", because nothing is
// inserted between it and the label.
QString withTimestamp(const QString& head, const QDateTime& timestamp) {
    return head + QStringLiteral("timestamp: ") + dateTimeTextForm(timestamp) + QLatin1Char(')');
}
}  // namespace

// An absent device is written as "null"; a present one shows just its type.
QString DeviceScannedEvent::toString() const {
    const QString device = device_ ? QStringLiteral("DetectedDevice(deviceType: ") +
                                         DeviceTypeX::textForm(device_->deviceType) + QLatin1Char(')')
                                   : QStringLiteral("null");
    return withTimestamp(typeName() + QStringLiteral("(device: ") + device + QStringLiteral(", "),
                         timestamp());
}

// The virtual typeName() lets the USB and sensor progress events share this text.
QString ReconditionProgressEvent::toString() const {
    return withTimestamp(
        typeName() + QStringLiteral("(progress: ") + QString::number(progress_) + QStringLiteral(", "),
        timestamp());
}

QString UsbPhaseCompletedEvent::toString() const {
    return withTimestamp(typeName() + QStringLiteral("(needsRemoveDevice: ") +
                             (needsRemoveDevice_ ? QStringLiteral("true") : QStringLiteral("false")) +
                             QStringLiteral(", "),
                         timestamp());
}

QString ReconditionFailureEvent::toString() const {
    return withTimestamp(
        typeName() + QStringLiteral("(errorMessage: ") + errorMessage_ + QStringLiteral(", "), timestamp());
}

}  // namespace zv
