/*
 * Runs the link-margin test on one camera or on several in turn and reports it through event
 * streams. Each call operator creates a stream, starts a coroutine that fills it and returns the
 * stream without waiting for the end. The batch coroutine calls the single-camera use case for one
 * target at a time and turns its events into batch events that carry the device path. The exit
 * reaches a running batch through a weak list of runs.
 */
#include "features/gmsl_link_margin/domain/usecases/run_gmsl_margin_usecase.h"

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/utils/app_logger.h"
#include "features/gmsl_link_margin/domain/entities/gmsl_margin_failures.h"
#include "features/gmsl_link_margin/domain/repositories/gmsl_margin_repository.h"

namespace zv {

// One batch under way, shared by its coroutine and the use case's list.
struct GmslMarginBatchRun {
    EventStream<GmslMarginBatchEvent> out;
    // The camera in hand, so that a cancelling listener, or the exit, also ends its run.
    std::optional<EventStream<GmslMarginEvent>> current;
    // Set once by the exit: it stops the loop before the next camera and keeps a second interrupt
    // from acting on the same run.
    bool interrupted = false;
};

namespace {

// The repository and the single run are borrowed: they live for the run.
QCoro::Task<> runSingle(GmslMarginRepository* repository, GmslMarginRequest request,
                        EventStream<GmslMarginEvent> out) {
    if (!request.target.isGmslCamera) {
        out.addError(GmslMarginFailure(gmsl_margin_texts::kNotGmslCamera));
        co_return;
    }
    // 1 and 5 pass; 0 and 6 are refused before the repository is asked for anything.
    if (request.iteration < 1 || request.iteration > 5) {
        out.addError(GmslMarginInvalidArgumentFailure(gmsl_margin_texts::kIterationRange));
        co_return;
    }
    out.add(GmslMarginPreparingEvent{});
    EventStream<GmslMarginRunUpdate> updates =
        repository->runGmslMarginAlgo(request.isTestMode, request.iteration, request.target);
    // The lambda holds its own copy of the stream, so a cancel by the listener reaches the
    // repository's run.
    out.setOnCancel([updates]() mutable { updates.cancel(); });
    try {
        while (true) {
            auto next = updates.next();
            const std::optional<GmslMarginRunUpdate> update = co_await next;
            // An empty optional marks the end of the updates.
            if (!update) break;
            if (const auto* progress = std::get_if<GmslMarginRunProgress>(&*update)) {
                out.add(GmslMarginProgressEvent{clampGmslMarginPercent(progress->progress)});
            } else {
                // Whatever is not progress is taken as the result; std::get would throw on another
                // kind and end in the catch below.
                out.add(GmslMarginCompletedEvent{std::get<GmslMarginRunCompleted>(*update).result});
            }
        }
    } catch (...) {
        out.addError(std::current_exception());
    }
    out.close();
}

// shared: the coroutine and the use case's list of runs (weakly) hold the run.
QCoro::Task<> runBatch(const RunGmslMarginUseCase* single, GmslMarginBatchRequest request,
                       std::shared_ptr<GmslMarginBatchRun> run) {
    EventStream<GmslMarginBatchEvent> out = run->out;
    std::weak_ptr<GmslMarginBatchRun> weak = run;
    // Weak, because the run owns this stream: a strong pointer in its callback would keep the run
    // alive through itself.
    out.setOnCancel([weak] {
        const auto cancelled = weak.lock();
        if (cancelled && cancelled->current) cancelled->current->cancel();
    });
    for (const GmslMarginCameraTarget& target : request.targets) {
        // Looked at only between cameras; the one in hand is ended through its own stream.
        if (out.isCancelled() || run->interrupted) break;
        const QString path = target.devicePath;
        out.add(GmslMarginTaskStartedEvent{{path}});
        // Stored before the first wait, so that a cancel or the exit finds the stream the batch is
        // waiting on.
        run->current = (*single)(GmslMarginRequest{target, request.iteration, request.isTestMode});
        EventStream<GmslMarginEvent> events = *run->current;
        try {
            while (true) {
                auto next = events.next();
                const std::optional<GmslMarginEvent> event = co_await next;
                if (!event) break;
                if (const auto* progress = std::get_if<GmslMarginProgressEvent>(&*event)) {
                    out.add(GmslMarginTaskProgressEvent{{path}, clampGmslMarginPercent(progress->progress)});
                } else if (const auto* completed = std::get_if<GmslMarginCompletedEvent>(&*event)) {
                    out.add(GmslMarginTaskCompletedEvent{{path}, completed->result});
                }
            }
        } catch (...) {
            // The exception ends only this camera's loop, and the next target still gets its turn.
            out.add(GmslMarginTaskFailedEvent{{path}, std::current_exception()});
        }
        run->current.reset();
    }
    // Also reached after an early break, so an interrupted batch ends like a full one.
    out.add(GmslMarginBatchCompletedEvent{});
    out.close();
}

}  // namespace

EventStream<GmslMarginEvent> RunGmslMarginUseCase::operator()(GmslMarginRequest request) const {
    EventStream<GmslMarginEvent> out;
    runSingle(&repository_, std::move(request), out);
    return out;
}

EventStream<GmslMarginBatchEvent> RunGmslMarginBatchUseCase::operator()(
    GmslMarginBatchRequest request) const {
    auto run = std::make_shared<GmslMarginBatchRun>();
    EventStream<GmslMarginBatchEvent> out = run->out;
    // Drops the runs whose coroutine is over, so the list does not grow with each batch.
    std::erase_if(runs_, [](const std::weak_ptr<GmslMarginBatchRun>& r) { return r.expired(); });
    runs_.push_back(run);
    // The coroutine takes over the last strong pointer, so the stream and the weak entry are taken
    // from it beforehand.
    runBatch(&runSingle_, std::move(request), std::move(run));
    return out;
}

void RunGmslMarginBatchUseCase::interruptForExit() const {
    for (const auto& weak : runs_) {
        const std::shared_ptr<GmslMarginBatchRun> run = weak.lock();
        if (!run || run->interrupted || run->out.isClosed()) continue;
        run->interrupted = true;
        devLogInfo(QStringLiteral("Interrupting the GMSL link margin run for the exit"),
                   QStringLiteral("RunGmslMarginBatchUseCase"));
        // Between cameras there is no stream to wake, and the flag alone stops the loop.
        if (!run->current || run->current->isClosed()) continue;
        // The batch waits on this stream: the failure wakes it, the cancel ends the run behind it.
        EventStream<GmslMarginEvent> current = *run->current;
        // Works on a copy of the stream, which stays usable even if the woken batch resets
        // run->current.
        current.addError(GmslMarginFailure(gmsl_margin_texts::kInterrupted));
        current.cancel();
    }
}

int RunGmslMarginBatchUseCase::activeRuns() const {
    int count = 0;
    for (const auto& weak : runs_) {
        const auto run = weak.lock();
        if (run && !run->out.isClosed()) ++count;
    }
    return count;
}

}  // namespace zv
