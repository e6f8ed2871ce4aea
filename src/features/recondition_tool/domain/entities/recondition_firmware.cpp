/*
 * Turns the recondition enums into the text used for channel names, cache folders and file
 * extensions, and ranks the MCU sub-folders. The MCU helpers share one fixed list, so support
 * checks and sorting cannot disagree.
 */
#include "features/recondition_tool/domain/entities/recondition_firmware.h"

namespace zv {

QString reconditionChannelText(ReconditionFirmwareChannel channel) {
    return channel == ReconditionFirmwareChannel::beta ? QStringLiteral("beta") : QStringLiteral("stable");
}

QString reconditionKindFolder(ReconditionFirmwareKind kind) {
    return kind == ReconditionFirmwareKind::usb ? QStringLiteral("usb") : QStringLiteral("sensor");
}

QString reconditionKindExtension(ReconditionFirmwareKind kind) {
    return kind == ReconditionFirmwareKind::usb ? QStringLiteral(".img") : QStringLiteral(".bin");
}

const QStringList& McuFirmwareSubDir::fallbackOrder() {
    static const QStringList order{QStringLiteral("TI"), QStringLiteral("NXP")};
    return order;
}

// The match is exact in case, so "ti" is not supported.
bool McuFirmwareSubDir::isSupported(const QString& name) { return fallbackOrder().contains(name); }

// Walks the fixed order, not the input, so unknown names drop out and duplicates collapse: {"NXP",
// "x", "TI", "TI"} gives {"TI", "NXP"}.
QStringList McuFirmwareSubDir::sortByFallbackOrder(const QStringList& names) {
    QStringList sorted;
    for (const QString& m : fallbackOrder()) {
        if (names.contains(m)) sorted << m;
    }
    return sorted;
}

QString McuFirmwareSubDir::listText(const QStringList& names) {
    return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace zv
