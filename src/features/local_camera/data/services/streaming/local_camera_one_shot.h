#pragma once

#include <chrono>

#include <QMetaObject>
#include <QObject>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

namespace zv {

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
        } else {
            const std::chrono::milliseconds limit(timeoutMs);
            auto completion = qCoro(this, &LocalCameraOneShot::completed, limit);
            co_await std::move(completion);
        }
    }

signals:
    void completed();

private:
    bool fired_ = false;
};

}  // namespace zv
