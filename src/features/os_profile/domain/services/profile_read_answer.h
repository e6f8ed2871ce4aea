#pragma once

#include <exception>

namespace zv {

// Whether a read of the camera failed for want of an answer in time: its own limit passed (a
// property time-out, the SDK channel's or the network client's), not a refusal or a fault the
// camera answered with. A property error is judged by the failure it wraps as well.
bool profileReadGotNoAnswer(const std::exception_ptr& failure);

}  // namespace zv
