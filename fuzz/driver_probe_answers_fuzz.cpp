// Answers of the board's commands as the camera driver probes read them: modinfo, ls, the overlay
// and boot-configuration listings and find's module list. Nothing here may throw or crash.
#include <cstddef>
#include <cstdint>

#include <QString>

#include "features/camera_driver/domain/services/camera_driver_platform_detection.h"
#include "features/camera_driver/domain/services/online_driver_environment_probe.h"
#include "features/camera_driver/domain/services/process_command_runner.h"
#include "fuzz_support.h"

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t choice = zvfuzz::takeByte(data, size);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QString> value = probeValueOf(ProcessCommandResult{choice & 1 ? 0 : 1, text});
    kernelReleasePathComponent(value);
    RaspberryPiPlatformDetectionService::parseBoardFamily(value);
    RaspberryPiPlatformDetectionService::kernelHeadersText(text.left(64), value);
    RaspberryPiPlatformDetectionService::moduleText(text);
    RaspberryPiPlatformDetectionService::overlayText(value);
    RaspberryPiPlatformDetectionService::bootConfigText(value);
    OnlineDriverEnvironmentProbe::firstSortedLines(text);
    OnlineDriverEnvironmentProbe::detectedCameraModule({text, text});
    return 0;
}
