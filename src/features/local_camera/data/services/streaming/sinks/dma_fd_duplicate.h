#pragma once

#include <cstdint>

namespace zv {

// A descriptor of its own for a plug-in that takes over (and closes) what it is handed. The
// stream keeps the original and gives it back to the SDK on the camera it came from: an SDK with
// a fixed buffer queue refills a buffer only once its descriptor came back through releaseImageFd.
// StateError naming the reason when no duplicate can be made.
int duplicateDmaFd(std::int64_t fd);

}  // namespace zv
