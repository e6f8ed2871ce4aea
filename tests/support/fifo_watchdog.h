#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include "support/time_scale.h"

namespace zv::test {

// Guards calls that must never wait on a FIFO. Should the calling thread still be inside the guard
// after the limit (times the time scale), the test fails naming what blocked, and each FIFO is
// opened from its other end so that the calls come free and the test ends instead of hanging until
// CTest kills it: a blocked reader gets an end of file, a blocked writer's bytes are read away.
class FifoWatchdog {
public:
    FifoWatchdog(QStringList fifos, std::string what, int limitMs = 20000)
        : fifos_(std::move(fifos)),
          what_(std::move(what)),
          limit_(std::chrono::milliseconds(scaledMs(limitMs))),
          thread_([this] { watch(); }) {}
    ~FifoWatchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        woken_.notify_all();
        thread_.join();
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    bool fired() const { return fired_; }

private:
    void watch() {
        {
            std::unique_lock lock(mutex_);
            if (woken_.wait_for(lock, limit_, [this] { return done_; })) return;
        }
        fired_ = true;
        ADD_FAILURE() << what_ << " blocked on a FIFO";
        // Until the guard ends, every FIFO keeps a reader here, which lets a waiting writer go (its
        // bytes are read away), and gets a writer that comes and goes now and then, which ends the
        // file of a waiting reader; a call that blocks again later comes free the same way.
        std::vector<int> readers(std::size_t(fifos_.size()), -1);
        char sink[4096];
        std::unique_lock lock(mutex_);
        while (!done_) {
            lock.unlock();
            for (qsizetype i = 0; i < fifos_.size(); ++i) {
                const QByteArray native = QFile::encodeName(fifos_[i]);
                int& reader = readers[std::size_t(i)];
                if (reader < 0) reader = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                const int writer = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0) ::close(writer);
                if (reader >= 0) {
                    while (::read(reader, sink, sizeof sink) > 0) {
                    }
                }
            }
            lock.lock();
            woken_.wait_for(lock, std::chrono::milliseconds(10), [this] { return done_; });
        }
        for (const int fd : readers) {
            if (fd >= 0) ::close(fd);
        }
    }

    QStringList fifos_;
    std::string what_;
    std::chrono::milliseconds limit_;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool done_ = false;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

}  // namespace zv::test
