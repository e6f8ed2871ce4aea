#include "features/gmsl_link_margin/domain/usecases/run_gmsl_margin_usecase.h"

#include <qcoro/qcorotask.h>

#include "features/gmsl_link_margin/domain/entities/gmsl_margin_failures.h"
#include "features/gmsl_link_margin/domain/repositories/gmsl_margin_repository.h"

namespace zv {

namespace {

// The repository and the single run are borrowed: they live for the run.
QCoro::Task<> runSingle(GmslMarginRepository* repository, GmslMarginRequest request,
                        EventStream<GmslMarginEvent> out) {
    if (!request.target.isGmslCamera) {
        out.addError(GmslMarginFailure(gmsl_margin_texts::kNotGmslCamera));
        co_return;
    }
    if (request.iteration < 1 || request.iteration > 5) {
        out.addError(GmslMarginInvalidArgumentFailure(gmsl_margin_texts::kIterationRange));
        co_return;
    }
    out.add(GmslMarginPreparingEvent{});
    EventStream<GmslMarginRunUpdate> updates =
        repository->runGmslMarginAlgo(request.isTestMode, request.iteration, request.target);
    out.setOnCancel([updates]() mutable { updates.cancel(); });
    try {
        while (true) {
            auto next = updates.next();
            const std::optional<GmslMarginRunUpdate> update = co_await next;
            if (!update) break;
            if (const auto* progress = std::get_if<GmslMarginRunProgress>(&*update)) {
                out.add(GmslMarginProgressEvent{clampGmslMarginPercent(progress->progress)});
            } else {
                out.add(GmslMarginCompletedEvent{std::get<GmslMarginRunCompleted>(*update).result});
            }
        }
    } catch (...) {
        out.addError(std::current_exception());
    }
    out.close();
}

QCoro::Task<> runBatch(const RunGmslMarginUseCase* single, GmslMarginBatchRequest request,
                       EventStream<GmslMarginBatchEvent> out) {
    // The camera in hand, so that a cancelling listener also cancels its run.
    auto current = std::make_shared<std::optional<EventStream<GmslMarginEvent>>>();
    out.setOnCancel([current] {
        if (*current) (*current)->cancel();
    });
    for (const GmslMarginCameraTarget& target : request.targets) {
        if (out.isCancelled()) break;
        const QString path = target.devicePath;
        out.add(GmslMarginTaskStartedEvent{{path}});
        *current = (*single)(GmslMarginRequest{target, request.iteration, request.isTestMode});
        EventStream<GmslMarginEvent> events = **current;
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
            out.add(GmslMarginTaskFailedEvent{{path}, std::current_exception()});
        }
        current->reset();
    }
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
    EventStream<GmslMarginBatchEvent> out;
    runBatch(&runSingle_, std::move(request), out);
    return out;
}

}  // namespace zv
