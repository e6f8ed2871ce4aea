#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

#include "core/async/event_stream.h"
#include "features/gmsl_link_margin/domain/entities/gmsl_margin_camera_target.h"
#include "features/gmsl_link_margin/domain/events/gmsl_margin_events.h"

namespace zv {

// A pause of at least the given milliseconds; tests replace it so that nothing waits for real.
using GmslMarginWait = std::function<QCoro::Task<>(int ms)>;
GmslMarginWait gmslMarginRealWait();

class GmslMarginRepository {
public:
    virtual ~GmslMarginRepository() = default;
    // One run of the link-margin algorithm: progress, then one completion, or one error. A test
    // mode run is simulated and never reaches the SDK.
    virtual EventStream<GmslMarginRunUpdate> runGmslMarginAlgo(bool isTestMode, int runCount,
                                                                GmslMarginCameraTarget target) = 0;
};

}  // namespace zv
