#pragma once

#include <memory>
#include <utility>

#include <QString>

#include "features/local_camera/domain/entities/local_camera.h"
#include "features/local_camera/domain/entities/local_camera_descriptor.h"
#include "zantrisdk/zn_types.h"

namespace zv {

// An opened camera handle. A released handle must never be used again.
struct LocalCameraSession {
    // "main-" + device path for the main camera; other features use their own prefixes.
    QString id;
    LocalCameraDescriptor descriptor;
    ZnCameraInterfaceType interfaceType = ZnCameraInterfaceType::unknown;
    ZnCameraHandle handle;
    bool isOpen = false;

    friend bool operator==(const LocalCameraSession& a, const LocalCameraSession& b) {
        return a.id == b.id && a.descriptor == b.descriptor && a.interfaceType == b.interfaceType &&
               a.handle.value == b.handle.value && a.isOpen == b.isOpen;
    }
};

// The main camera: replaced whole, never changed, so readers never see a mixture.
class MainLocalCameraSession {
public:
    MainLocalCameraSession(std::shared_ptr<const PreparedLocalCamera> camera, LocalCameraSession session)
        : camera_(std::move(camera)), session_(std::move(session)) {}

    const PreparedLocalCamera& camera() const { return *camera_; }
    const std::shared_ptr<const PreparedLocalCamera>& cameraPtr() const { return camera_; }
    const LocalCameraSession& session() const { return session_; }

private:
    // shared: an immutable record; the store, its copies and the main camera state read the same one
    std::shared_ptr<const PreparedLocalCamera> camera_;
    LocalCameraSession session_;
};

}  // namespace zv
