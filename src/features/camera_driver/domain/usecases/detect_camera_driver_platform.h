#pragma once

#include <qcoro/qcorofwd.h>

#include "features/camera_driver/domain/entities/camera_driver_detection.h"

namespace zv {

class CameraDriverSystemProbeService;
class NvidiaPlatformDetectionService;
class RaspberryPiPlatformDetectionService;

// What board the application runs on, for the installer dialog; never fails on a board it does not
// know. In developer mode a demo platform other than auto gives fixed demonstration data.
class DetectCameraDriverPlatform {
public:
    // The first sentence alone read as if an installer were missing; the second says it is the board.
    static constexpr const char* kUnsupportedMessage =
        "No supported camera driver installer was detected for this platform. This board is not "
        "supported: camera drivers are installed on NVIDIA Jetson boards and on Raspberry Pi 4 and 5.";

    DetectCameraDriverPlatform(const CameraDriverSystemProbeService& system,
                               const NvidiaPlatformDetectionService& nvidia,
                               const RaspberryPiPlatformDetectionService& raspberryPi)
        : system_(system), nvidia_(nvidia), raspberryPi_(raspberryPi) {}

    QCoro::Task<CameraDriverDetectionResult> operator()(RaspberryPiBoardFamily demoBoardFamily,
                                                        CameraDriverDemoPlatform demoPlatform,
                                                        bool developerMode) const;

private:
    const CameraDriverSystemProbeService& system_;
    const NvidiaPlatformDetectionService& nvidia_;
    const RaspberryPiPlatformDetectionService& raspberryPi_;
};

}  // namespace zv
