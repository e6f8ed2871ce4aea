#pragma once

#include <optional>

#include <QString>

#include "core/async/event_stream.h"
#include "features/bralix/domain/entities/bralix_inference_frame.h"

namespace zv {

// The inference results a Bralix camera publishes while it streams with a model loaded.
class BralixInferenceStreamService {
public:
    virtual ~BralixInferenceStreamService() = default;

    // An endless stream for the full address of the event stream: a frame whenever the camera sends
    // one, an empty value at the start and after every connection ends (no inference data now).
    // Failures never reach the consumer; cancelling the stream ends the connection loop.
    virtual EventStream<std::optional<BralixInferenceFrame>> watchFrames(QString address) = 0;
};

}  // namespace zv
