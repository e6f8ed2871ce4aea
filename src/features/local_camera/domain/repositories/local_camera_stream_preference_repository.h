#pragma once

#include <qcoro/qcorotask.h>

#include "features/local_camera/domain/entities/preferred_stream_format.h"

namespace zv {

// Where the user's preferred pixel format for a camera's first stream is kept across runs.
class LocalCameraStreamPreferenceRepository {
public:
    virtual ~LocalCameraStreamPreferenceRepository() = default;
    // The stored format; mjpg when none or an unknown text is stored. Never fails on that account.
    virtual QCoro::Task<PreferredStreamFormat> load() = 0;
    // Throws StateError when the store did not write.
    virtual QCoro::Task<> save(PreferredStreamFormat format) = 0;
};

}  // namespace zv
