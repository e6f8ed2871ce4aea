/*
 * Keeps one clean-up callback per owner and runs them in stage order, one at a time, each under a
 * time limit. A callback that fails or times out is logged and noted, and the next one still runs.
 * The closing log entry is chosen from what was noted, after a settling delay. Entries stay
 * registered afterwards, so a later cleanup() runs them again.
 */
#include "core/lifecycle/app_cleanup_registry.h"

#include <algorithm>
#include <exception>
#include <memory>

#include <QStringList>

#include "core/async/async.h"
#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"

namespace zv {

namespace {
const QString kCleanupTag = QStringLiteral("AppCleanupRegistry");

// Keeps the callback (and what its coroutine refers to) alive for as long as the coroutine runs,
// which after a time-out is longer than the clean-up itself.
QCoro::Task<> runHeld(std::shared_ptr<const AppCleanupRegistry::Callback> callback) {
    co_await (*callback)();
}

QString ownerText(const void* owner, const QString& name) {
    if (!name.isEmpty()) return name;
    return QStringLiteral("0x") + QString::number(reinterpret_cast<quintptr>(owner), 16);
}
}  // namespace

void AppCleanupRegistry::registerCallback(Callback callback, const void* owner, QString ownerName,
                                          std::optional<int> timeoutMs, Stage stage) {
    // Registering an owner again replaces its entry in place, so it keeps its earlier position
    // among callbacks of the same stage.
    for (auto& e : entries_) {
        if (e.owner == owner) {
            e.callback = std::move(callback);
            e.ownerName = std::move(ownerName);
            e.timeoutMs = timeoutMs;
            e.stage = stage;
            return;
        }
    }
    entries_.push_back(Entry{owner, std::move(ownerName), std::move(callback), timeoutMs, stage});
}

void AppCleanupRegistry::unregister(const void* owner) {
    std::erase_if(entries_, [owner](const Entry& e) { return e.owner == owner; });
}

QCoro::Task<> AppCleanupRegistry::cleanup() {
    // A call made while a clean-up is running returns at once; it does not wait for that run to
    // finish.
    if (cleaningUp_) co_return;
    cleaningUp_ = true;
    devLogInfo(QStringLiteral("Starting app cleanup process"), kCleanupTag);

    std::exception_ptr unexpected;
    QStringList failedOwners;
    int steps = 0;
    try {
        // Callbacks may register or unregister owners while this coroutine is suspended, which
        // would upset a loop over entries_ itself. The copy also means such changes take effect
        // only in a later run.
        auto snapshot = entries_;
        steps = static_cast<int>(snapshot.size());
        // The sort is stable so that registration order holds within a stage: with A and C in a
        // later stage than B, the order A, B, C runs as B, A, C.
        std::stable_sort(snapshot.begin(), snapshot.end(),
                         [](const Entry& l, const Entry& r) { return l.stage < r.stage; });
        for (const auto& entry : snapshot) {
            QString failure;
            const int limitMs = entry.timeoutMs.value_or(callbackTimeoutMs_);
            if (entry.timeoutMs) {
                devLogInfo(QStringLiteral("Cleanup callback runs with its own time limit"), kCleanupTag,
                           LogData{{QStringLiteral("owner"), ownerText(entry.owner, entry.ownerName)},
                                   {QStringLiteral("timeoutMs"), limitMs}});
            }
            try {
                // Built before the await: GCC 12 can destroy temporaries of an awaited call twice.
                auto held = std::make_shared<const Callback>(entry.callback);
                auto run = runHeld(held);
                auto limited = withTimeout(std::move(run), limitMs);
                co_await std::move(limited);
                // Success skips the failure record below, which both handlers share.
                continue;
            } catch (const std::exception& e) {
                failure = errorText(e);
            } catch (...) {
                failure = errorText(std::current_exception());
            }
            failedOwners << ownerText(entry.owner, entry.ownerName);
            devLogWarning(
                QStringLiteral("Cleanup callback failed or timed out"), kCleanupTag,
                LogData{{QStringLiteral("owner"), failedOwners.back()}, {QStringLiteral("error"), failure}});
        }
    } catch (...) {
        // Kept for later because a coroutine cannot await inside a handler, and the delay and the
        // flag's reset must come before the error goes on to the caller.
        unexpected = std::current_exception();
    }

    co_await delay(settleDelayMs_);
    // Cleared before the rethrow; otherwise every later cleanup() would return without doing
    // anything.
    cleaningUp_ = false;
    // The summary never calls a clean-up with a failed or unfinished step a success.
    if (unexpected) {
        devLogError(QStringLiteral("App cleanup ended early"), kCleanupTag, errorText(unexpected));
        std::rethrow_exception(unexpected);
    }
    if (failedOwners.isEmpty()) {
        devLogInfo(QStringLiteral("App cleanup completed successfully"), kCleanupTag);
    } else {
        devLogWarning(QStringLiteral("App cleanup completed, but %1 of %2 step(s) failed or timed out")
                          .arg(failedOwners.size())
                          .arg(steps),
                      kCleanupTag,
                      LogData{{QStringLiteral("owners"), failedOwners.join(QStringLiteral(", "))}});
    }
}

}  // namespace zv
