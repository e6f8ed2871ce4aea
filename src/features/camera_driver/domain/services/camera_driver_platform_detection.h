/*
 * Three const services answer through QCoro tasks: one reports on the system, one on NVIDIA boards
 * and one on Raspberry Pi boards. Each keeps a reference to a command runner, and the two board
 * services also one to a file reader. Nothing is owned, so these objects and the service itself
 * must outlive a running task. Turning text into results is left to static functions, which need
 * no runner.
 */
#pragma once

#include <optional>

#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/camera_driver/domain/entities/camera_driver_detection.h"

namespace zv {

// Forward declarations are enough here because the services below hold these types by reference
// only.
class ProcessCommandRunner;
class OnlineDriverEnvironmentFileReader;

// The installer dialog's view of the system: kernel release and machine. Stateless.
class CameraDriverSystemProbeService {
public:
    explicit CameraDriverSystemProbeService(ProcessCommandRunner& runner) : runner_(runner) {}
    QCoro::Task<CameraDriverSystemProbe> probe() const;

private:
    ProcessCommandRunner& runner_;
};

class NvidiaPlatformDetectionService {
public:
    static constexpr const char* kReleaseFile = "/etc/nv_tegra_release";

    NvidiaPlatformDetectionService(ProcessCommandRunner& runner,
                                   const OnlineDriverEnvironmentFileReader& files)
        : runner_(runner), files_(files) {}
    QCoro::Task<NvidiaDriverEnvironment> detect(bool developerDemo) const;
    // "# R36 (release), REVISION: 4.4, …" gives "R36.4.4"; anything else none.
    static std::optional<QString> parseL4tRelease(const std::optional<QString>& text);
    // "nvidia-l4t-core\t36.4.4-20250616000000" gives "R36.4.4"; anything else none.
    static std::optional<QString> parseL4tPackageVersion(const std::optional<QString>& text);

private:
    ProcessCommandRunner& runner_;
    const OnlineDriverEnvironmentFileReader& files_;
};

class RaspberryPiPlatformDetectionService {
public:
    static constexpr const char* kDeviceTreeModelFile = "/proc/device-tree/model";

    RaspberryPiPlatformDetectionService(ProcessCommandRunner& runner,
                                        const OnlineDriverEnvironmentFileReader& files)
        : runner_(runner), files_(files) {}
    QCoro::Task<RaspberryPiDriverEnvironment> detect(
        bool developerDemo, RaspberryPiBoardFamily developerBoardFamily = RaspberryPiBoardFamily::pi5) const;

    static RaspberryPiBoardFamily parseBoardFamily(const std::optional<QString>& model);
    // The fixed environment shown in developer mode; unknown shows the Raspberry Pi 5.
    static RaspberryPiDriverEnvironment demoEnvironment(RaspberryPiBoardFamily family);

    // The install check's readers of command answers.
    static QString kernelHeadersText(const QString& release, const std::optional<QString>& listing);
    // Takes plain text where its neighbours take an optional, so a caller with an absent answer
    // has to settle on a string first.
    static QString moduleText(const QString& modinfo);
    static QString overlayText(const std::optional<QString>& found);
    static QString bootConfigText(const std::optional<QString>& found);

private:
    // The release is passed by value, so the coroutine frame holds its own copy and stays valid
    // after the caller's variable is gone.
    QCoro::Task<RaspberryPiDriverInstallCheck> installCheck(std::optional<QString> kernelRelease) const;

    ProcessCommandRunner& runner_;
    const OnlineDriverEnvironmentFileReader& files_;
};

}  // namespace zv
