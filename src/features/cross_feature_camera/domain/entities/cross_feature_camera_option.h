#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "features/cross_feature_camera/domain/entities/camera_identity.h"
#include "features/cross_feature_camera/domain/entities/camera_type.h"

namespace zv {

// One camera the user can choose as main camera or assign elsewhere. Options are matched by id
// alone; equality is by value over every field.
struct CrossFeatureCameraOption {
    // The device path of a local device or the IP address of a Bralix camera.
    QString id{};
    QString name{};
    // Shown in lists and drop-downs.
    QString displayName{};
    CameraType cameraType = CameraType::local;
    // The record behind the option: a DiscoveredLocalCamera or the BralixEntity itself.
    // shared: an immutable record, shared by every copy of the option.
    std::shared_ptr<const CameraIdentity> identity{};
    // The camera SDK's discovery index of a local device, needed to open it; none for Bralix cameras.
    std::optional<int> discoveryIndex{};

    friend bool operator==(const CrossFeatureCameraOption& a, const CrossFeatureCameraOption& b) {
        const bool sameIdentity =
            a.identity == b.identity || (a.identity && b.identity && a.identity->equalsIdentity(*b.identity));
        return a.id == b.id && a.name == b.name && a.displayName == b.displayName &&
               a.cameraType == b.cameraType && sameIdentity && a.discoveryIndex == b.discoveryIndex;
    }
};

}  // namespace zv
