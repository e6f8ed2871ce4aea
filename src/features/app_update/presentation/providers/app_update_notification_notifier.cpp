/*
 * Loads one stored preference into a watchable state and lets others wait until that has ended.
 * The constructor only queues the load; initialize then marks the state as loading, reads the
 * setting and marks the end, also after an error. whenSettled joins in through the changed signal
 * and the settled_ flag, so the flag must be set before the last change is announced.
 */
#include "features/app_update/presentation/providers/app_update_notification_notifier.h"

#include <exception>

#include <QTimer>

#include <qcoro/qcorosignal.h>

#include "core/async/async.h"
#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"

namespace zv {

AppUpdateNotificationNotifier::AppUpdateNotificationNotifier(PreferenceStore& preferences)
    : StateNotifier(AppUpdateNotificationState{}), preferences_(preferences) {
    // Queued on this notifier: a notifier ended first never loads.
    QTimer::singleShot(0, this, [this] { initialize(); });
}

void AppUpdateNotificationNotifier::initialize() {
    try {
        AppUpdateNotificationState loading = state();
        loading.isLoading = true;
        setState(loading);
        loadSetting();
        AppUpdateNotificationState done = state();
        done.isInitialized = true;
        done.isLoading = false;
        // The relay in whenSettled looks at this flag when changed arrives and passes nothing on
        // while it is false. Set after setState, it could leave a waiter asleep.
        settled_ = true;
        setState(done);
    } catch (...) {
        devLogError(QStringLiteral("Failed to initialize app update notification provider: ") +
                        errorText(std::current_exception()),
                    kTag);
        // This path does not set isInitialized, but it does set settled_, so waiters wake after a
        // failure too.
        AppUpdateNotificationState failed = state();
        failed.isLoading = false;
        // isLoading was set above, so this is a change listeners hear.
        settled_ = true;
        setState(failed);
    }
}

void AppUpdateNotificationNotifier::loadSetting() {
    try {
        const bool shouldShow = preferences_.getBool(QString::fromLatin1(kPreferenceKey)).value_or(true);
        AppUpdateNotificationState next = state();
        next.shouldShowNotification = shouldShow;
        setState(next);
        devLogInfo(QStringLiteral("Loaded app update notification setting: shouldShow=") +
                       (shouldShow ? QStringLiteral("true") : QStringLiteral("false")),
                   kTag);
    } catch (...) {
        // Not passed on: initialize goes on to its normal end, and a failed read leaves
        // shouldShowNotification at its default, true.
        devLogError(QStringLiteral("Failed to load app update notification settings: ") +
                        errorText(std::current_exception()),
                    kTag);
    }
}

QCoro::Task<bool> AppUpdateNotificationNotifier::whenSettled(QPointer<AppUpdateNotificationNotifier> self) {
    // Already settled or already gone: no further change need come, so a wait begun here might not
    // end.
    if (!self || self->settled_) co_return bool(self);
    // One relay for the whole wait, the only sender awaited: a wake-up still queued dies with it, and
    // the notifier's several changes while loading wake the wait once.
    auto relay = std::make_unique<detail::CompletionSignal>();
    QObject::connect(self.data(), &NotifierBase::changed, relay.get(), [relay = relay.get(), self] {
        if (!self || self->settled_) emit relay->done();
    });
    // Without this, a notifier destroyed while loading would leave the wait suspended, as its
    // changed signal can no longer come.
    QObject::connect(self.data(), &QObject::destroyed, relay.get(), &detail::CompletionSignal::done);
    auto woken = qCoro(relay.get(), &detail::CompletionSignal::done);
    co_await std::move(woken);
    // Qt clears the QPointer before destroyed is emitted, so a wake-up by that signal finds self
    // empty and answers false.
    co_return self && self->settled_;
}

}  // namespace zv
