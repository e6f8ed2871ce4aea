#include "features/local_camera/domain/services/streaming/local_camera_dma_stream_policy.h"

#include <QFile>

namespace zv {

std::optional<bool> LocalCameraDmaStreamPolicy::modeOverride(const std::optional<QString>& value) {
    if (!value) return std::nullopt;
    const QString mode = value->trimmed().toLower();
    if (mode == QLatin1String("force") || mode == QLatin1String("on") || mode == QLatin1String("dma"))
        return true;
    if (mode == QLatin1String("off") || mode == QLatin1String("regular") || mode == QLatin1String("false")) {
        return false;
    }
    return std::nullopt;
}

std::optional<QString> LocalCameraDmaStreamPolicy::modeVariable() {
    if (!qEnvironmentVariableIsSet(kModeVariable)) return std::nullopt;
    return qEnvironmentVariable(kModeVariable);
}

bool LocalCameraDmaStreamPolicy::preferDmaBuffer(bool mipiCamera, bool embeddedBuild,
                                                 const QString& compatiblePath) {
    if (const auto forced = modeOverride(modeVariable())) return *forced;
    if (!mipiCamera) return false;
    return !embeddedBuild || !isRaspberryPi(compatiblePath);
}

bool LocalCameraDmaStreamPolicy::isRaspberryPi(const QString& compatiblePath) {
    QFile file(compatiblePath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return QString::fromLatin1(file.readAll()).toLower().contains(QLatin1String("raspberrypi"));
}

}  // namespace zv
