/*
 * Runs queued tasks one at a time on one worker thread, sleeping until the earliest is due.
 * Callers add tasks under the mutex and wake the worker, which releases it while a task runs, so a
 * task may itself schedule more.
 */
#include "sim_scheduler.h"

namespace zantrisim {

SimScheduler::SimScheduler() : thread_([this] { run(); }) {}

SimScheduler::~SimScheduler() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        tasks_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void SimScheduler::after(int delayMs, std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        const auto due = Clock::now() + std::chrono::milliseconds(delayMs < 0 ? 0 : delayMs);
        tasks_.emplace(std::make_pair(due, sequence_++), std::move(task));
    }
    wake_.notify_all();
}

void SimScheduler::clear() {
    std::unique_lock lock(mutex_);
    tasks_.clear();
    // A task that calls this on the worker must not wait for itself to end, or it would deadlock.
    if (std::this_thread::get_id() == thread_.get_id()) return;
    idle_.wait(lock, [this] { return !running_; });
}

void SimScheduler::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (tasks_.empty()) {
            wake_.wait(lock);
            continue;
        }
        auto first = tasks_.begin();
        // A copy: clear() or a newer task may erase the node while this thread waits.
        const Clock::time_point due = first->first.first;
        if (due > Clock::now()) {
            wake_.wait_until(lock, due);
            continue;
        }
        // Moved out and erased before unlocking, so clear() cannot touch the task while it runs.
        std::function<void()> task = std::move(first->second);
        tasks_.erase(first);
        running_ = true;
        lock.unlock();
        task();
        lock.lock();
        running_ = false;
        idle_.notify_all();
    }
}

}  // namespace zantrisim
