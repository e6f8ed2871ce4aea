#pragma once

#include <chrono>

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

namespace zv {

// Wakes one time-limited wait exactly once, whichever comes first: the shot or the limit.
class LocalCameraOneShotWake : public QObject {
    Q_OBJECT
public:
    void wake() {
        if (woken_) return;
        woken_ = true;
        emit woken();
    }

signals:
    void woken();

private:
    bool woken_ = false;
};

// A signal that fires once. Waiters resume from the event loop, never inside fire().
class LocalCameraOneShot : public QObject {
    Q_OBJECT
public:
    bool isFired() const { return fired_; }

    void fire() {
        if (fired_) return;
        fired_ = true;
        QMetaObject::invokeMethod(
            this, [this] { emit completed(); }, Qt::QueuedConnection);
    }

    // Waits until fired, or at most timeoutMs when that is not negative.
    QCoro::Task<> wait(int timeoutMs = -1) {
        if (fired_) co_return;
        if (timeoutMs < 0) {
            co_await qCoro(this, &LocalCameraOneShot::completed);
            co_return;
        }
        // Not QCoro's own limit: it resumes the waiter at once, and a completion already queued
        // in the same turn of the event loop then runs on the finished waiter's freed frame. Both
        // go through one wake here, so the waiter is queued to resume exactly once.
        LocalCameraOneShotWake wake;
        QObject::connect(this, &LocalCameraOneShot::completed, &wake, &LocalCameraOneShotWake::wake);
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &wake, &LocalCameraOneShotWake::wake);
        limit.start(std::chrono::milliseconds(timeoutMs));
        auto woken = qCoro(&wake, &LocalCameraOneShotWake::woken);
        co_await std::move(woken);
    }

signals:
    void completed();

private:
    bool fired_ = false;
};

}  // namespace zv
