#include "core/async/owned_delay.h"

#include <coroutine>
#include <utility>

#include <QObject>
#include <QTimer>

namespace zv {

namespace {

// Resumes its waiter directly from whichever comes first, the timer or the owner's end. QCoro's
// signal awaiter resumes through the event queue, which no longer runs once the window goes away.
// The state stays in the waiting frame; the awaiter handed to co_await only points at it.
struct OwnedPause {
    OwnedPause(QObject* o, int m) : owner(o), ms(m) {}

    QObject* owner;
    int ms;
    QTimer timer;
    QMetaObject::Connection timeoutConnection;
    QMetaObject::Connection ownerConnection;
    std::coroutine_handle<> waiter;
    bool ownerGone = false;

    void finish(bool gone) {
        ownerGone = gone;
        timer.stop();
        QObject::disconnect(timeoutConnection);
        QObject::disconnect(ownerConnection);
        // The waiter may end here and take this state (and the timer) with it: touch nothing after.
        std::exchange(waiter, {}).resume();
    }
};

struct OwnedPauseAwaiter {
    OwnedPause* pause;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) {
        OwnedPause* p = pause;
        p->waiter = waiter;
        // Precise for the reason delay() is: the pause is a lower bound.
        p->timer.setTimerType(Qt::PreciseTimer);
        p->timer.setSingleShot(true);
        p->timeoutConnection =
            QObject::connect(&p->timer, &QTimer::timeout, &p->timer, [p] { p->finish(false); });
        p->ownerConnection =
            QObject::connect(p->owner, &QObject::destroyed, &p->timer, [p] { p->finish(true); });
        p->timer.start(p->ms);
    }
    bool await_resume() const noexcept { return !pause->ownerGone; }
};

}  // namespace

QCoro::Task<bool> delayWhileAlive(QObject* owner, int ms) {
    if (!owner) co_return false;
    OwnedPause pause(owner, ms);
    OwnedPauseAwaiter awaiter{&pause};
    const bool alive = co_await awaiter;
    co_return alive;
}

}  // namespace zv
