#pragma once

#include <optional>

#include <QString>

#include "features/cross_feature_camera/domain/entities/camera_type.h"

namespace zv {

// The key of a main stream: a local camera's device path or a Bralix camera's IP address, with
// its kind. The same id under another kind is another stream.
struct MainCameraStreamIdentity {
    CameraType cameraType = CameraType::local;
    QString id;

    friend bool operator==(const MainCameraStreamIdentity&, const MainCameraStreamIdentity&) = default;
};

// The ticket of one start (or one invalidation) of a main stream.
struct MainCameraStreamGeneration {
    MainCameraStreamIdentity identity;
    int generation = 0;

    friend bool operator==(const MainCameraStreamGeneration&, const MainCameraStreamGeneration&) = default;
};

struct MainCameraStreamLiveness {
    std::optional<MainCameraStreamIdentity> identity;
    int generation = 0;
    bool isLive = false;

    bool isLiveFor(const MainCameraStreamIdentity& other) const { return isLive && identity == other; }
    bool isLiveGeneration(const MainCameraStreamIdentity& other, int gen) const {
        return isLiveFor(other) && generation == gen;
    }

    friend bool operator==(const MainCameraStreamLiveness&, const MainCameraStreamLiveness&) = default;
};

}  // namespace zv
