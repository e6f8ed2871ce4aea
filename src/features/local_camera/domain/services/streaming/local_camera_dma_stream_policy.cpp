#include "features/local_camera/domain/services/streaming/local_camera_dma_stream_policy.h"

#include "core/utils/regular_file.h"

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
    // Read through the opener that never waits: a pipe or device in the file's place (a board
    // whose device tree is not what it seems, a test) is no answer, and neither is a file past the
    // bound.
    RegularFile file = RegularFile::openForReading(compatiblePath);
    const std::optional<QByteArray> text = file.readAll(kMaxCompatibleBytes);
    return text && QString::fromLatin1(*text).toLower().contains(QLatin1String("raspberrypi"));
}

}  // namespace zv
