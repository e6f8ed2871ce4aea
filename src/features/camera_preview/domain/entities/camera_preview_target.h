#pragma once

#include <optional>
#include <variant>

#include <QString>

#include "features/cross_feature_camera/domain/entities/camera_type.h"
#include "features/local_camera/domain/entities/streaming/local_camera_stream_key.h"
#include "features/main_camera/domain/entities/main_camera_stream_liveness.h"

namespace zv {

// The selected local camera, streamed through the local streaming engine.
struct LocalCameraPreviewTarget {
    // The device path.
    QString id{};
    QString displayName{};
    CameraType cameraType = CameraType::local;
    // Equal to id.
    QString devicePath{};
    // The main stream of devicePath.
    LocalCameraStreamKey streamKey = LocalCameraStreamKey::main(QString());
    // Of the selected stream format.
    int width = 0;
    int height = 0;
    // The camera SDK's pixel-format code of the selected format.
    int pixelFormat = 0;

    friend bool operator==(const LocalCameraPreviewTarget&, const LocalCameraPreviewTarget&) = default;
};

// The selected Bralix camera, streamed by the camera itself over RTSP.
struct BralixPreviewTarget {
    // The camera's IPv4 address.
    QString id{};
    // "name (address)"
    QString displayName{};
    CameraType cameraType = CameraType::bralix;
    // Equal to id.
    QString ip{};
    // The camera's HTTP port.
    int port = 0;
    // None while the camera reports no running stream address.
    std::optional<QString> rtspUrl{};

    friend bool operator==(const BralixPreviewTarget&, const BralixPreviewTarget&) = default;
};

// What the main preview is to show; there are exactly these two kinds. Equal by value over every
// field.
using CameraPreviewTarget = std::variant<LocalCameraPreviewTarget, BralixPreviewTarget>;

const QString& previewTargetId(const CameraPreviewTarget& target);
const QString& previewTargetDisplayName(const CameraPreviewTarget& target);
CameraType previewTargetCameraType(const CameraPreviewTarget& target);

// The looser test the preview uses: the same id and kind, whatever the other fields hold.
bool isSameCamera(const CameraPreviewTarget& a, const CameraPreviewTarget& b);

// The identity every liveness check of the preview is made with: (kind, device path) for a local
// target, (kind, address) for a Bralix target.
MainCameraStreamIdentity streamIdentityOf(const CameraPreviewTarget& target);

}  // namespace zv
