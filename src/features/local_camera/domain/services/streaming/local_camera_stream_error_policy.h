#pragma once

#include <cstdint>

namespace zv {

// Which frame-grab codes a stream survives: a time-out (-1) and a corrupted buffer (-4).
class LocalCameraStreamErrorPolicy {
public:
    bool isRecoverable(std::int64_t errorCode) const { return errorCode == -1 || errorCode == -4; }
};

}  // namespace zv
