#pragma once

#include <memory>

#include <QSemaphore>
#include <QThreadPool>

#include "support/time_scale.h"

namespace zv::test {

// Keeps every thread of the global pool busy until released (at the latest when it goes): work
// handed to the pool meanwhile waits for it. A test thus tells work that runs on the pool from work
// done on the caller's thread, whatever the machine's speed: the caller's task cannot end while the
// pool is held unless it did the work itself.
class HeldThreadPool {
public:
    HeldThreadPool() : state_(std::make_shared<State>()) {
        QThreadPool* pool = QThreadPool::globalInstance();
        count_ = pool->maxThreadCount();
        for (int i = 0; i < count_; ++i) {
            pool->start([state = state_] {
                state->started.release();
                state->gate.acquire();
            });
        }
        held_ = state_->started.tryAcquire(count_, scaledMs(20000));
    }
    ~HeldThreadPool() { release(); }
    HeldThreadPool(const HeldThreadPool&) = delete;
    HeldThreadPool& operator=(const HeldThreadPool&) = delete;

    // Every thread of the pool is taken.
    bool isHeld() const { return held_; }
    void release() {
        if (released_) return;
        released_ = true;
        state_->gate.release(count_);
    }

private:
    // shared: each blocked task holds it until it runs out.
    struct State {
        QSemaphore started;
        QSemaphore gate;
    };
    std::shared_ptr<State> state_;
    int count_ = 0;
    bool held_ = false;
    bool released_ = false;
};

}  // namespace zv::test
