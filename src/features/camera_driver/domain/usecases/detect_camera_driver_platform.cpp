/*
 * Decides which camera driver platform the dialog shows and fills in its labels. The system probe
 * is awaited first, as every branch uses its kernel and machine texts. A demo platform chosen in
 * developer mode then answers at once; otherwise the Jetson detection is asked, and the Raspberry
 * Pi detection only if that finds nothing. When neither matches, the result is an unsupported
 * target with a message, not an exception.
 */
#include "features/camera_driver/domain/usecases/detect_camera_driver_platform.h"

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/camera_driver/domain/services/camera_driver_platform_detection.h"

namespace zv {

namespace {

// Blank text counts as absent, so a probe that answers "  " gives the fallback; present text is
// returned trimmed.
QString labelOr(const std::optional<QString>& text, const QString& fallback) {
    if (text && !text->trimmed().isEmpty()) return text->trimmed();
    return fallback;
}

const QString kUnknownLabel = QStringLiteral("Unknown");

}  // namespace

QCoro::Task<CameraDriverDetectionResult> DetectCameraDriverPlatform::operator()(
    RaspberryPiBoardFamily demoBoardFamily, CameraDriverDemoPlatform demoPlatform, bool developerMode) const {
    auto probing = system_.probe();
    const CameraDriverSystemProbe probe = co_await std::move(probing);
    CameraDriverDetectionResult result;

    // Both demo branches need developer mode. With it off, a demo choice left set has no effect
    // and the real detection below runs.
    if (developerMode && demoPlatform == CameraDriverDemoPlatform::raspberryPi) {
        // An unknown family would leave the demo without a definite board, so it becomes a Pi 5.
        const RaspberryPiBoardFamily family = demoBoardFamily == RaspberryPiBoardFamily::unknown
                                                  ? RaspberryPiBoardFamily::pi5
                                                  : demoBoardFamily;
        auto detecting = raspberryPi_.detect(true, family);
        const RaspberryPiDriverEnvironment pi = co_await std::move(detecting);
        result.target = CameraDriverPlatformTarget::raspberryPi;
        result.platformLabel = QStringLiteral("Raspberry Pi");
        // The inner call is only the fallback of the outer one: the probed release wins, then the
        // one in the demo environment, then the fixed text. On a machine that reports
        // "6.8.0-generic", the demo therefore shows that release.
        result.kernelLabel =
            labelOr(probe.kernelRelease, labelOr(pi.kernelRelease, QStringLiteral("6.12.75+rpt-rpi-2712")));
        result.architectureLabel = labelOr(probe.machine, QStringLiteral("aarch64"));
        result.raspberryPiEnvironment = pi;
        result.modelLabel = pi.deviceTreeModel;
        co_return result;
    }
    // Model and L4T release come from the demo environment, while kernel and architecture still
    // prefer what the probe read on this machine.
    if (developerMode && demoPlatform == CameraDriverDemoPlatform::nvidia) {
        auto detecting = nvidia_.detect(true);
        const NvidiaDriverEnvironment nvidia = co_await std::move(detecting);
        result.target = CameraDriverPlatformTarget::nvidia;
        result.platformLabel = QStringLiteral("NVIDIA Jetson");
        result.kernelLabel = labelOr(probe.kernelRelease, QStringLiteral("5.15.148-tegra"));
        result.architectureLabel = labelOr(probe.machine, QStringLiteral("aarch64"));
        result.nvidiaEnvironment = nvidia;
        result.modelLabel = nvidia.model;
        result.releaseLabel = nvidia.l4tRelease;
        co_return result;
    }

    // Jetson goes first, and a match returns before the Raspberry Pi detection is started. Passing
    // false asks for the real detection, not the demo.
    auto nvidiaDetecting = nvidia_.detect(false);
    const NvidiaDriverEnvironment nvidia = co_await std::move(nvidiaDetecting);
    // Either flag is enough, so an environment that reports itself as a demo is accepted even
    // without a detected platform.
    if (nvidia.developerDemo || nvidia.platformDetected) {
        result.target = CameraDriverPlatformTarget::nvidia;
        result.platformLabel = QStringLiteral("NVIDIA Jetson");
        result.kernelLabel = labelOr(probe.kernelRelease, kUnknownLabel);
        result.architectureLabel = labelOr(probe.machine, kUnknownLabel);
        result.nvidiaEnvironment = nvidia;
        result.modelLabel = nvidia.model;
        result.releaseLabel = nvidia.l4tRelease;
        co_return result;
    }
    auto piDetecting = raspberryPi_.detect(false);
    const RaspberryPiDriverEnvironment pi = co_await std::move(piDetecting);
    // The mirror of the Jetson test: both flags must be false to end here. No board environment,
    // model or release label is set on this path, so readers of the result have to go by the
    // target.
    if (!pi.developerDemo && !pi.platformDetected) {
        result.target = CameraDriverPlatformTarget::unsupported;
        result.platformLabel = QStringLiteral("Linux");
        result.kernelLabel = labelOr(probe.kernelRelease, kUnknownLabel);
        result.architectureLabel = labelOr(probe.machine, kUnknownLabel);
        result.message = QString::fromLatin1(kUnsupportedMessage);
        co_return result;
    }
    result.target = CameraDriverPlatformTarget::raspberryPi;
    result.platformLabel = QStringLiteral("Raspberry Pi");
    // On a real board the release found by the Raspberry Pi detection comes before the probe's,
    // the reverse of the demo branch.
    result.kernelLabel = labelOr(pi.kernelRelease ? pi.kernelRelease : probe.kernelRelease, kUnknownLabel);
    result.architectureLabel = labelOr(probe.machine, kUnknownLabel);
    result.raspberryPiEnvironment = pi;
    result.modelLabel = pi.deviceTreeModel;
    co_return result;
}

}  // namespace zv
