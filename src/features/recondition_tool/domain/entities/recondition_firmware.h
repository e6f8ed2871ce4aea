#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

namespace zv {

enum class ReconditionFirmwareMode { normal, developer };
enum class ReconditionFirmwareChannel { stable, beta };
// USB bridge image (".img", cache folder "usb") or sensor image (".bin", cache folder "sensor").
enum class ReconditionFirmwareKind { usb, sensor };

// "stable" / "beta"
QString reconditionChannelText(ReconditionFirmwareChannel channel);
// "usb" / "sensor"
QString reconditionKindFolder(ReconditionFirmwareKind kind);
// ".img" / ".bin"
QString reconditionKindExtension(ReconditionFirmwareKind kind);

// The MCU sub-folders of multi-MCU sensor images, TI before NXP.
struct McuFirmwareSubDir {
    static const QStringList& fallbackOrder();
    static bool isSupported(const QString& name);
    // The supported names present in names, in the fallback order.
    static QStringList sortByFallbackOrder(const QStringList& names);
    // "[TI, NXP]"
    static QString listText(const QStringList& names);
};

struct OnlineReconditionFirmwareCandidate {
    QString path;
    QString version;
    friend bool operator==(const OnlineReconditionFirmwareCandidate&,
                           const OnlineReconditionFirmwareCandidate&) = default;
};

struct PreFlashFirmwareSeed {
    QString apiProductName;
    QString bundledProductName;
    std::optional<QString> mcuSubDir;
    friend bool operator==(const PreFlashFirmwareSeed&, const PreFlashFirmwareSeed&) = default;
};

}  // namespace zv
