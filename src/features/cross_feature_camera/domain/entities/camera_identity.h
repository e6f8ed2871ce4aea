#pragma once

#include <QString>

#include "features/cross_feature_camera/domain/entities/camera_type.h"

namespace zv {

// What every camera record shares, whatever kind of camera it describes.
class CameraIdentity {
public:
    virtual ~CameraIdentity() = default;
    virtual CameraType cameraType() const = 0;
    // The camera's name as shown to the user.
    virtual QString displayName() const = 0;
    // Whether other is the same kind of record with equal fields. Records that do not compare by
    // value are equal only to themselves.
    virtual bool equalsIdentity(const CameraIdentity& other) const { return this == &other; }
};

}  // namespace zv
