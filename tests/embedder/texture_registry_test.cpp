#include "embedder/texture_registry.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "support/test_support.h"

using namespace zv;

namespace {

// A gate a copy callback waits on, opened by the test.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool entered = false;
    bool open = false;
    void enterAndWait() {
        std::unique_lock lock(m);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [&] { return open; });
    }
    void waitEntered() {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return entered; });
    }
    void release() {
        std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    }
};

}  // namespace

TEST(TextureRegistryTest, UnregisterCompletesOnlyAfterTheRunningCopyEnded) {
    TextureRegistry registry;
    Gate gate;
    std::atomic<int> copies{0};
    std::atomic<bool> released{false};
    uint8_t pixel[4] = {1, 2, 3, 255};
    int64_t id = registry.registerTexture([&](size_t, size_t) -> std::optional<TextureRegistry::Frame> {
        ++copies;
        gate.enterAndWait();
        return TextureRegistry::Frame{pixel, 1, 1, [&] { released = true; }};
    });

    QImage copied;
    std::thread drawer([&] { copied = registry.copyFrame(id); });
    gate.waitEntered();

    bool completed = false;
    registry.unregisterTexture(id, [&] { completed = true; });
    EXPECT_FALSE(registry.contains(id));
    EXPECT_TRUE(registry.copyFrame(id).isNull());  // no new copy starts
    test::settle(10);
    EXPECT_FALSE(completed);  // the first copy is still running

    gate.release();
    drawer.join();
    EXPECT_TRUE(released);
    ASSERT_EQ(copied.size(), QSize(1, 1));
    EXPECT_EQ(copied.pixelColor(0, 0), QColor(1, 2, 3));
    ASSERT_TRUE(test::waitUntil([&] { return completed; }));
    EXPECT_EQ(copies.load(), 1);
}

TEST(TextureRegistryTest, CompletionIsNeverRunInsideTheUnregisterCall) {
    TextureRegistry registry;
    int64_t id = registry.registerTexture([](size_t, size_t) { return std::nullopt; });
    bool completed = false;
    registry.unregisterTexture(id, [&] { completed = true; });
    EXPECT_FALSE(completed);
    ASSERT_TRUE(test::waitUntil([&] { return completed; }));
    // An unknown id still completes, so its owner can release what it kept.
    bool unknownCompleted = false;
    registry.unregisterTexture(9999, [&] { unknownCompleted = true; });
    ASSERT_TRUE(test::waitUntil([&] { return unknownCompleted; }));
}

TEST(TextureRegistryTest, MarksFromManyThreadsAreCoalescedPerTexture) {
    TextureRegistry registry;
    int64_t a = registry.registerTexture([](size_t, size_t) { return std::nullopt; });
    int64_t b = registry.registerTexture([](size_t, size_t) { return std::nullopt; });
    EXPECT_NE(a, b);
    QSignalSpy spy(&registry, &TextureRegistry::frameAvailable);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                registry.markFrameAvailable(a);
                registry.markFrameAvailable(b);
            }
        });
    }
    for (auto& t : threads) t.join();  // every mark returned while the UI thread did not run
    test::settle();
    ASSERT_EQ(spy.count(), 2);
    QList<qint64> ids{spy.at(0).at(0).toLongLong(), spy.at(1).at(0).toLongLong()};
    EXPECT_TRUE(ids.contains(a) && ids.contains(b));

    // After the UI thread saw the notice, a new mark gives a new one.
    registry.markFrameAvailable(a);
    test::settle();
    EXPECT_EQ(spy.count(), 3);
    EXPECT_FALSE(registry.markFrameAvailable(12345));
}

TEST(TextureRegistryTest, MarkBeforeUnregisterGivesNoFrameNotice) {
    TextureRegistry registry;
    int64_t id = registry.registerTexture([](size_t, size_t) { return std::nullopt; });
    QSignalSpy spy(&registry, &TextureRegistry::frameAvailable);
    registry.markFrameAvailable(id);
    registry.unregisterTexture(id);
    test::settle();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(registry.markFrameAvailable(id));
}
