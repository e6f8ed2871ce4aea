#pragma once

#include <cstdint>
#include <optional>

#include <QString>

namespace zv {

// When a stream probes for DMA frames and when it takes them; and the frame mode the
// environment asks for.
class LocalCameraDmaStreamPolicy {
public:
    static constexpr const char* kModeVariable = "QZ_CAMERA_DMA_MODE";
    static constexpr const char* kDeviceTreeCompatiblePath = "/sys/firmware/devicetree/base/compatible";
    // The board's compatible list is a few names; a longer file is no device tree's.
    static constexpr qint64 kMaxCompatibleBytes = 64 * 1024;

    bool shouldProbe(bool preferDmaBuffer, bool dmaProbed) const { return preferDmaBuffer && !dmaProbed; }
    bool shouldTakeDmaFrames(bool preferDmaBuffer, bool dmaSupported) const {
        return preferDmaBuffer && dmaSupported;
    }
    // A DMA grab delivered a frame only with status 0 and a usable descriptor.
    bool isDmaFrame(std::int32_t status, std::optional<std::int32_t> fd) const {
        return status == 0 && fd.has_value() && *fd >= 0;
    }

    // The forced mode of a QZ_CAMERA_DMA_MODE value: "force", "on", "dma" (true), "off", "regular",
    // "false" (false), trimmed and in any case; none for anything else.
    static std::optional<bool> modeOverride(const std::optional<QString>& value);
    // The variable as it is now; none when unset.
    static std::optional<QString> modeVariable();

    // Whether a stream of this camera should prefer DMA frames: the forced mode when there is one,
    // else DMA for MIPI cameras unless an embedded build runs on a Raspberry Pi.
    static bool preferDmaBuffer(
        bool mipiCamera, bool embeddedBuild,
        const QString& compatiblePath = QString::fromLatin1(kDeviceTreeCompatiblePath));
    // The board's device-tree names "raspberrypi"; any read failure counts as not, and so does
    // anything that is no regular file or holds more than kMaxCompatibleBytes.
    static bool isRaspberryPi(const QString& compatiblePath = QString::fromLatin1(kDeviceTreeCompatiblePath));
};

}  // namespace zv
