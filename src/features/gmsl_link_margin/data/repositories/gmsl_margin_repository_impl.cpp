/*
 * Runs a link-margin test, simulated or on the SDK, and reports it through a stream of progress
 * values that ends with a result or an error. runGmslMarginAlgo returns the stream while a
 * coroutine it does not await goes on filling it. On the SDK path the call and its time limit race
 * each other. They share a RunSettlement, and whichever sets settled first decides how the stream
 * ends.
 */
#include "features/gmsl_link_margin/data/repositories/gmsl_margin_repository_impl.h"

#include <cmath>

#include "core/async/async.h"
#include "core/utils/app_logger.h"
#include "features/gmsl_link_margin/data/datasources/gmsl_margin_datasource.h"
#include "features/gmsl_link_margin/domain/entities/gmsl_margin_failures.h"
#include "features/gmsl_link_margin/domain/services/gmsl_margin_session_store.h"

namespace zv {

namespace {
const QString kGmslRepositoryTag = QStringLiteral("GmslMarginRepository");

// delay(), but a cut fires the timer on the next turn of the event loop.
QCoro::Task<> cuttablePause(int ms, GmslMarginPauseCut cut) {
    if (cut.isCut()) co_return;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    // The timer lives in this coroutine's frame; the guard turns null with it, so a late cut does
    // nothing.
    QPointer<QTimer> guard(&timer);
    cut.onCut([guard] {
        if (guard) guard->start(0);
    });
    timer.start(ms);
    co_await timer;
    // The pause is over, so its callback is dropped from the cut.
    cut.onCut({});
}

QCoro::Task<> runSimulated(GmslMarginWait wait, int stepMs, EventStream<GmslMarginRunUpdate> stream) {
    for (int i = 0; i < GmslMarginRepositoryImpl::kSimulatedSteps; ++i) {
        // Nothing else holds this new cut, so the pause is not shortened.
        auto pause = wait(stepMs, GmslMarginPauseCut{});
        co_await std::move(pause);
        if (stream.isCancelled()) break;
        const int last = GmslMarginRepositoryImpl::kSimulatedSteps - 1;
        // Spreads the steps over 0 to 100 with both ends included: i = 0 gives 0, 1 gives 2, 30
        // gives 50 and 60 gives 100.
        stream.add(GmslMarginRunProgress{static_cast<int>(std::lround(i * 100.0 / last))});
    }
    stream.add(GmslMarginRunCompleted{GmslMarginResult{GmslMarginRepositoryImpl::kSimulatedForward,
                                                       GmslMarginRepositoryImpl::kSimulatedReverse}});
    // Closing also wakes a listener that cancelled while waiting for the next update.
    stream.close();
}

// Shared by the SDK call and its time limit: whichever ends the run first settles it.
struct RunSettlement {
    bool settled = false;
    // An SDK answer in time ends the limit's pause, so the losing branch does not linger.
    GmslMarginPauseCut limitCut;

    void settleByAnswer() {
        // Set before the cut, so the limit's coroutine finds the run settled when it wakes.
        settled = true;
        limitCut.cut();
    }
};

// shared: the SDK call and its time limit each hold the settlement.
QCoro::Task<> enforceTimeLimit(GmslMarginWait wait, int limitMs, int handleId,
                               std::shared_ptr<RunSettlement> settlement,
                               EventStream<GmslMarginRunUpdate> stream) {
    auto pause = wait(limitMs, settlement->limitCut);
    co_await std::move(pause);
    // The pause returns both when it runs out and when it is cut; settled tells the two apart.
    if (settlement->settled) co_return;
    // From here on, late progress and a late SDK answer are dropped.
    settlement->settled = true;
    devLogWarning(QStringLiteral("GMSL link margin run timed out"), kGmslRepositoryTag,
                  LogData{{QStringLiteral("handle"), handleId}, {QStringLiteral("limitMs"), limitMs}});
    stream.addError(GmslMarginFailure(gmsl_margin_texts::kTimedOut));
    stream.close();
}

QCoro::Task<> runOnSdk(GmslMarginDatasource* datasource, ZnCameraHandle handle, int runCount,
                       GmslMarginWait wait, int limitMs, EventStream<GmslMarginRunUpdate> stream) {
    auto settlement = std::make_shared<RunSettlement>();
    // Not awaited, so the limit runs beside the SDK call; a QCoro task goes on after its Task
    // object is gone.
    enforceTimeLimit(wait, limitMs, handle.value, settlement, stream);
    ZnProgressCallback onProgress = [stream, settlement](int progress) mutable {
        if (!settlement->settled) stream.add(GmslMarginRunProgress{progress});
    };
    try {
        auto run = datasource->runGmslMarginAlgo(handle, runCount, std::move(onProgress));
        const GmslMarginResult result = co_await std::move(run);
        // A completion after the time limit is not news any more.
        if (settlement->settled) co_return;
        settlement->settleByAnswer();
        stream.add(GmslMarginRunCompleted{result});
    } catch (...) {
        // Covers a throw from the call itself as well as a failure while awaiting it. After a
        // timeout the stream already has its error and is closed.
        if (settlement->settled) co_return;
        settlement->settleByAnswer();
        stream.addError(std::current_exception());
    }
    stream.close();
}
}  // namespace

GmslMarginWait gmslMarginRealWait() {
    return [](int ms, GmslMarginPauseCut cut) { return cuttablePause(ms, std::move(cut)); };
}

GmslMarginRepositoryImpl::GmslMarginRepositoryImpl(GmslMarginDatasource& datasource,
                                                   const GmslMarginCameraHandleResolver& resolver,
                                                   GmslMarginWait wait, GmslMarginRunTimings timings)
    : datasource_(datasource), resolver_(resolver), wait_(std::move(wait)), timings_(timings) {}

EventStream<GmslMarginRunUpdate> GmslMarginRepositoryImpl::runGmslMarginAlgo(bool isTestMode, int runCount,
                                                                             GmslMarginCameraTarget target) {
    EventStream<GmslMarginRunUpdate> stream;
    if (isTestMode) {
        runSimulated(wait_, timings_.simulatedStepMs, stream);
        return stream;
    }
    const std::optional<ZnCameraHandle> handle = resolver_.getActiveHandle(target.devicePath);
    if (!handle) {
        // The failure travels through the stream like those of a started run, so the caller
        // handles errors in one place.
        stream.addError(GmslMarginFailure(gmsl_margin_texts::kHandleUnavailable));
        stream.close();
        return stream;
    }
    // The limit grows with the run count: with the default timings, 3 runs get 30000 + 3 x 30000 =
    // 120000 ms.
    runOnSdk(&datasource_, *handle, runCount, wait_, timings_.timeLimitMs(runCount), stream);
    return stream;
}

}  // namespace zv
