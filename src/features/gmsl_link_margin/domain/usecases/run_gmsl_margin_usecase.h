#pragma once

#include <memory>
#include <vector>

#include "core/async/event_stream.h"
#include "features/gmsl_link_margin/domain/entities/gmsl_margin_camera_target.h"
#include "features/gmsl_link_margin/domain/events/gmsl_margin_events.h"

namespace zv {

class GmslMarginRepository;
struct GmslMarginBatchRun;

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

    // For the program's exit: every batch under way starts no further camera, and the camera in hand
    // fails at once with the interrupted text (its SDK call, which cannot be cancelled, is no longer
    // waited for); each batch then ends as usual with GmslMarginBatchCompletedEvent. The cameras
    // themselves are closed by whoever opened them.
    void interruptForExit() const;
    // Batches that have not ended yet.
    int activeRuns() const;

private:
    const RunGmslMarginUseCase& runSingle_;
    // The batches started, each until it ends; the exit reaches them here.
    mutable std::vector<std::weak_ptr<GmslMarginBatchRun>> runs_;
};

}  // namespace zv
