/*
 * Runs a worker's entry point on its own thread and lets the owner end it within a time limit.
 * Thread and handle share a lifeline: terminate raises its stop flag, waits for the thread to
 * report itself finished, then joins or detaches it.
 */
#include "features/local_camera/data/services/streaming/local_camera_stream_worker_thread.h"

#include <atomic>
#include <chrono>

namespace zv {
namespace {
std::atomic<int> runningWorkers{0};
}

std::unique_ptr<LocalCameraStreamWorkerThread> LocalCameraStreamWorkerThread::spawn(
    LocalCameraUiSendPort uiSendPort, LocalCameraStreamIsolateOptions options) {
    std::unique_ptr<LocalCameraStreamWorkerThread> worker(new LocalCameraStreamWorkerThread());
    worker->lifeline_ = std::make_shared<LocalCameraStreamWorkerLifeline>();
    // Counted before the thread exists, so the thread's own decrement cannot come first; the catch
    // takes it back if creation fails.
    ++runningWorkers;
    try {
        worker->thread_ = std::thread([port = std::move(uiSendPort), options = std::move(options),
                                       lifeline = worker->lifeline_]() mutable {
            localCameraStreamIsolateEntryPoint(port, std::move(options), lifeline);
            {
                // Set under the mutex, or a waiter between its check and its sleep could miss the
                // notify.
                std::lock_guard lock(lifeline->mutex);
                lifeline->finished = true;
            }
            lifeline->cv.notify_all();
            --runningWorkers;
        });
    } catch (...) {
        --runningWorkers;
        throw;
    }
    return worker;
}

// Destroying a joinable std::thread would end the process; a limit of 0 joins or detaches without
// waiting for the worker.
LocalCameraStreamWorkerThread::~LocalCameraStreamWorkerThread() { terminate(0); }

bool LocalCameraStreamWorkerThread::terminate(int joinLimitMs) {
    if (!thread_.joinable()) return true;
    lifeline_->terminated = true;
    bool finished = false;
    {
        std::unique_lock lock(lifeline_->mutex);
        finished = lifeline_->cv.wait_for(lock, std::chrono::milliseconds(std::max(0, joinLimitMs)),
                                          [&] { return lifeline_->finished; });
    }
    if (finished) {
        // Brief, as only the notify and the count remain after finished is set.
        thread_.join();
    } else {
        thread_.detach();  // it holds its own references and ends after its current grab
    }
    return finished;
}

int LocalCameraStreamWorkerThread::running() { return runningWorkers.load(); }

}  // namespace zv
