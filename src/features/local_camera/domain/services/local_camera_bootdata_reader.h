#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/local_camera/domain/entities/local_camera_session.h"
#include "zantrisdk/zn_types.h"

namespace zv {

struct LocalCameraBootdataSnapshot {
    // As the camera reports it; -2 when the SDK answered nothing.
    int headerVersion = -2;
    // Only for header versions 2 and 3.
    std::optional<EncodableMap> bootdata;

    friend bool operator==(const LocalCameraBootdataSnapshot&, const LocalCameraBootdataSnapshot&) = default;
};

class LocalCameraBootdataReader {
public:
    virtual ~LocalCameraBootdataReader() = default;
    // Fails with CameraMetadataException.
    virtual QCoro::Task<LocalCameraBootdataSnapshot> load(LocalCameraSession session) = 0;
};

}  // namespace zv
