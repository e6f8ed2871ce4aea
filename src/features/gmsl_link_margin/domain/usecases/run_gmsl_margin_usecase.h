#pragma once

#include <memory>

#include "core/async/event_stream.h"
#include "features/gmsl_link_margin/domain/entities/gmsl_margin_camera_target.h"
#include "features/gmsl_link_margin/domain/events/gmsl_margin_events.h"

namespace zv {

class GmslMarginRepository;

// Tests one camera: checks the request (GMSL camera first, then the run count), announces the
// preparation and passes the run's progress and result on.
class RunGmslMarginUseCase {
public:
    explicit RunGmslMarginUseCase(GmslMarginRepository& repository) : repository_(repository) {}
    virtual ~RunGmslMarginUseCase() = default;

    virtual EventStream<GmslMarginEvent> operator()(GmslMarginRequest request) const;

private:
    GmslMarginRepository& repository_;
};

// Tests cameras strictly one after another. A camera's failure becomes its failed event and the
// batch goes on; the stream always ends with GmslMarginBatchCompletedEvent unless cancelled.
class RunGmslMarginBatchUseCase {
public:
    explicit RunGmslMarginBatchUseCase(const RunGmslMarginUseCase& runSingle) : runSingle_(runSingle) {}
    virtual ~RunGmslMarginBatchUseCase() = default;

    virtual EventStream<GmslMarginBatchEvent> operator()(GmslMarginBatchRequest request) const;

private:
    const RunGmslMarginUseCase& runSingle_;
};

}  // namespace zv
