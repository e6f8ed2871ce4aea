#pragma once

#include <optional>
#include <variant>

#include <QString>

#include "features/camera_driver/domain/entities/camera_driver_detection.h"

namespace zv {

// What the installer dialog shows of the detected board.
struct CameraDriverInstallerViewModel {
    bool canInstall = false;
    CameraDriverPlatformTarget target = CameraDriverPlatformTarget::unsupported;
    QString platform;
    QString kernel;
    QString arch;
    QString status;
    std::optional<QString> message;
    std::optional<QString> model;    // the board's model, when known
    std::optional<QString> release;  // a Jetson's L4T release, when known

    static CameraDriverInstallerViewModel fromDetection(const CameraDriverDetectionResult& result);
    bool operator==(const CameraDriverInstallerViewModel&) const = default;
};

struct CameraDriverInstallerLoading {
    bool operator==(const CameraDriverInstallerLoading&) const = default;
};
struct CameraDriverInstallerLoaded {
    CameraDriverInstallerViewModel viewModel;
    bool operator==(const CameraDriverInstallerLoaded&) const = default;
};
struct CameraDriverInstallerError {
    // Fixed; a function, not a member, keeps GCC from warning about the variant's copies.
    static QString message() { return QStringLiteral("Failed to detect platform."); }
    bool operator==(const CameraDriverInstallerError&) const = default;
};
using CameraDriverInstallerState =
    std::variant<CameraDriverInstallerLoading, CameraDriverInstallerLoaded, CameraDriverInstallerError>;

// "CameraDriverInstallerLoading()", "CameraDriverInstallerLoaded(platform: …, status: …)",
// "CameraDriverInstallerError(message: …)".
QString cameraDriverInstallerStateText(const CameraDriverInstallerState& state);

}  // namespace zv
