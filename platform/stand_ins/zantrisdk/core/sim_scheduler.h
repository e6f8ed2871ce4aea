#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace zantrisim {

// One background thread that runs tasks at their due time, in due-time order (ties in the order
// they were scheduled). Long operations, late answers and call-backs all run here, so the caller's
// thread never blocks.
class SimScheduler {
public:
    SimScheduler();
    ~SimScheduler();
    SimScheduler(const SimScheduler&) = delete;
    SimScheduler& operator=(const SimScheduler&) = delete;

    void after(int delayMs, std::function<void()> task);
    // Drops every task not yet run and waits for a running one to end.
    void clear();

private:
    using Clock = std::chrono::steady_clock;
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<std::pair<Clock::time_point, std::uint64_t>, std::function<void()>> tasks_;
    std::uint64_t sequence_ = 0;
    bool stopping_ = false;
    bool running_ = false;
    std::condition_variable idle_;
    std::thread thread_;
};

}  // namespace zantrisim
