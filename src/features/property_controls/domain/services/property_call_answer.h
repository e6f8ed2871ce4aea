#pragma once

#include <exception>

namespace zv {

// Whether a call to the camera (a read or a write) failed for want of an answer in time: its own
// limit passed (a property time-out, the SDK channel's or its plug-in's, or the network client's),
// not a refusal or a fault the camera answered with. A property error is judged by the failure it
// wraps as well.
bool propertyCallGotNoAnswer(const std::exception_ptr& failure);

}  // namespace zv
