#include "sim_scheduler.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/time_scale.h"

namespace zantrisim::test {
namespace {

using namespace std::chrono_literals;

TEST(Scheduler, RunsTasksInDueOrderWithTiesInSchedulingOrder) {
    SimScheduler scheduler;
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> done{0};
    auto note = [&](int id) {
        return [&, id] {
            std::lock_guard lock(mutex);
            order.push_back(id);
            ++done;
        };
    };
    // The due times lie a step apart, far more than a busy machine may keep this thread from adding
    // the next task, so the order tells the scheduler's rule and not how fast the adds went.
    const int step = zv::test::scaledMs(200);
    scheduler.after(3 * step, note(3));
    scheduler.after(2 * step, note(1));
    scheduler.after(2 * step, note(2));
    scheduler.after(step, note(0));
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(zv::test::scaledMs(30000));
    while (done < 4 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

// The run thread waits for the earliest due time while other threads add earlier tasks and clear
// the queue under it; each clear must leave nothing of what it dropped running afterwards.
TEST(Scheduler, SurvivesThreadsSchedulingAndClearingWhileItWaits) {
    for (int round = 0; round < 20; ++round) {
        auto scheduler = std::make_unique<SimScheduler>();
        std::atomic<int> ran{0};
        std::atomic<bool> stop{false};
        std::vector<std::thread> producers;
        for (int t = 0; t < 4; ++t) {
            producers.emplace_back([&, t] {
                int i = 0;
                while (!stop) {
                    scheduler->after((i++ * 7 + t) % 5, [&ran] { ++ran; });
                    if (i % 16 == 0) std::this_thread::yield();
                }
            });
        }
        std::thread clearer([&] {
            while (!stop) {
                scheduler->clear();
                std::this_thread::sleep_for(100us);
            }
        });
        // A while of contention; on a busy machine the threads may not have run at all by then,
        // so it goes on until a task ran (a generous limit ends a scheduler that runs nothing).
        std::this_thread::sleep_for(20ms);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(zv::test::scaledMs(30000));
        while (ran.load() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        stop = true;
        for (auto& p : producers) p.join();
        clearer.join();
        scheduler->after(60000, [&ran] { ++ran; });  // still waited for when the scheduler goes
        scheduler.reset();
        EXPECT_GT(ran.load(), 0) << "round " << round;
    }
}

TEST(Scheduler, ClearWaitsForTheRunningTaskAndDropsTheRest) {
    SimScheduler scheduler;
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::atomic<int> dropped{0};
    // The running task lasts long enough that this thread, however busy the machine, calls clear()
    // while it still runs.
    const auto running = std::chrono::milliseconds(zv::test::scaledMs(300));
    scheduler.after(0, [&] {
        started = true;
        std::this_thread::sleep_for(running);
        finished = true;
    });
    scheduler.after(30, [&] { ++dropped; });
    while (!started) std::this_thread::sleep_for(1ms);
    scheduler.clear();
    EXPECT_TRUE(finished);
    // Nothing to wait for: the dropped task was due already, so it would run at once.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(dropped.load(), 0);
}

}  // namespace
}  // namespace zantrisim::test
