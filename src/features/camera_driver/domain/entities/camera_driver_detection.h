#pragma once

#include <optional>

#include <QString>

namespace zv {

struct CameraDriverSystemProbe {
    QString operatingSystem = QStringLiteral("Linux");
    std::optional<QString> kernelRelease;  // uname -r
    std::optional<QString> machine;        // uname -m
};

enum class CameraDriverPlatformTarget { nvidia, raspberryPi, unsupported };

enum class RaspberryPiBoardFamily { pi4, pi5, unknown };

// The camera adapter board that fits the board family.
enum class RaspberryPiKroaAdapter { rpi15, rpi22 };

// The developer-mode choice of the installer dialog; auto probes the real system.
enum class CameraDriverDemoPlatform { autoDetect, nvidia, raspberryPi };

struct NvidiaDriverEnvironment {
    bool developerDemo = false;
    bool platformDetected = false;
    // What a support engineer asks first: the module or kit ("/proc/device-tree/model") and the L4T
    // release ("R36.4.4" from "/etc/nv_tegra_release"); absent when unread.
    std::optional<QString> model;
    std::optional<QString> l4tRelease;
};

// Display texts of what the board carries of a camera driver.
struct RaspberryPiDriverInstallCheck {
    bool driverInstalled = false;
    QString kernelHeaders;
    QString module;
    QString overlay;
    QString bootConfig;
};

struct RaspberryPiDriverEnvironment {
    bool developerDemo = false;
    bool platformDetected = false;
    std::optional<QString> deviceTreeModel;
    RaspberryPiBoardFamily boardFamily = RaspberryPiBoardFamily::unknown;
    std::optional<QString> kernelRelease;
    RaspberryPiKroaAdapter adapter = RaspberryPiKroaAdapter::rpi15;
    RaspberryPiDriverInstallCheck installCheck;
};

struct CameraDriverDetectionResult {
    CameraDriverPlatformTarget target = CameraDriverPlatformTarget::unsupported;
    QString platformLabel;
    QString kernelLabel;
    QString architectureLabel;
    std::optional<NvidiaDriverEnvironment> nvidiaEnvironment;
    std::optional<RaspberryPiDriverEnvironment> raspberryPiEnvironment;
    std::optional<QString> message;
    // The board's model and, on a Jetson, its L4T release; absent when unknown.
    std::optional<QString> modelLabel;
    std::optional<QString> releaseLabel;

    // "Unsupported" or "Supported".
    QString statusLabel() const {
        return target == CameraDriverPlatformTarget::unsupported ? QStringLiteral("Unsupported")
                                                                 : QStringLiteral("Supported");
    }
};

}  // namespace zv
