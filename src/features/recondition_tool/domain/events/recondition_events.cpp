#include "features/recondition_tool/domain/events/recondition_events.h"

namespace zv {

QString DeviceScannedEvent::toString() const {
    const QString device = device_ ? QStringLiteral("DetectedDevice(deviceType: ") +
                                         DeviceTypeX::textForm(device_->deviceType) + QLatin1Char(')')
                                   : QStringLiteral("null");
    return typeName() + QStringLiteral("(device: ") + device + QStringLiteral(", timestamp: ") +
           dateTimeTextForm(timestamp()) + QLatin1Char(')');
}

}  // namespace zv
