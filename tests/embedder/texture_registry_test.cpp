#include "embedder/texture_registry.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "embedder/texture_view.h"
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

TEST(TextureRegistryTest, UnregisterCompletesOnlyOnceTheRunningCallAndTheSharedFrameEnded) {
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

    QImage shared;
    std::thread drawer([&] { shared = registry.sharedFrame(id); });
    gate.waitEntered();

    bool completed = false;
    registry.unregisterTexture(id, [&] { completed = true; });
    EXPECT_FALSE(registry.contains(id));
    EXPECT_TRUE(registry.sharedFrame(id).isNull());  // no new frame is handed out
    test::settle(10);
    EXPECT_FALSE(completed);  // the first call is still running

    gate.release();
    drawer.join();
    ASSERT_EQ(shared.size(), QSize(1, 1));
    EXPECT_EQ(shared.constBits(), pixel);  // not a copy
    EXPECT_EQ(shared.pixelColor(0, 0), QColor(1, 2, 3));
    QImage secondHolder = shared;
    shared = QImage();
    test::settle(10);
    EXPECT_FALSE(released);  // a copy of the image still holds the pixels
    EXPECT_FALSE(completed);
    secondHolder = QImage();
    EXPECT_TRUE(released);
    ASSERT_TRUE(test::waitUntil([&] { return completed; }));
    EXPECT_EQ(copies.load(), 1);
}

TEST(TextureRegistryTest, FramesWithoutReleaseAreCopiedAndTheWishedSizeReachesTheTexture) {
    TextureRegistry registry;
    uint8_t pixel[4] = {9, 8, 7, 255};
    QSize asked;
    int64_t id = registry.registerTexture([&](size_t w, size_t h) -> std::optional<TextureRegistry::Frame> {
        asked = QSize(int(w), int(h));
        return TextureRegistry::Frame{pixel, 1, 1, {}};
    });
    const QImage image = registry.sharedFrame(id, QSize(320, 180));
    EXPECT_EQ(asked, QSize(320, 180));
    ASSERT_EQ(image.size(), QSize(1, 1));
    EXPECT_NE(image.constBits(), pixel);  // valid during the call only, so copied
    pixel[0] = 0;
    EXPECT_EQ(image.pixelColor(0, 0), QColor(9, 8, 7));
    bool completed = false;
    registry.unregisterTexture(id, [&] { completed = true; });
    ASSERT_TRUE(test::waitUntil([&] { return completed; }));
}

TEST(TextureRegistryTest, AFrameHeldPastTheRegistryStillCompletesItsUnregistration) {
    QImage held;
    bool released = false;
    bool completed = false;
    uint8_t pixel[4] = {1, 1, 1, 255};
    {
        TextureRegistry registry;
        int64_t id = registry.registerTexture([&](size_t, size_t) -> std::optional<TextureRegistry::Frame> {
            return TextureRegistry::Frame{pixel, 1, 1, [&] { released = true; }};
        });
        held = registry.sharedFrame(id);
        registry.unregisterTexture(id, [&] { completed = true; });
    }
    EXPECT_FALSE(completed);
    held = QImage();
    EXPECT_TRUE(released);
    EXPECT_TRUE(completed);  // no registry left to post to: run where the frame went back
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

// A texture that makes its frame at the size asked: the view draws it pixel for pixel (a scaled
// checkerboard would blur), and lets it go as soon as the texture is unregistered.
TEST(TextureViewTest, AFrameAtTheViewSizeIsDrawnOneToOneAndLetGoOnUnregistration) {
    TextureRegistry registry;
    std::vector<uint8_t> pixels;
    std::atomic<int> held{0};
    int64_t id = registry.registerTexture([&](size_t w, size_t h) -> std::optional<TextureRegistry::Frame> {
        if (w == 0 || h == 0) return std::nullopt;
        // 4:3 inside whatever is asked, as a camera picture would be fitted.
        const size_t fw = std::min(w, h * 4 / 3);
        const size_t fh = fw * 3 / 4;
        pixels.assign(fw * fh * 4, 255);
        for (size_t y = 0; y < fh; ++y) {
            for (size_t x = 0; x < fw; ++x) {
                uint8_t* p = &pixels[(y * fw + x) * 4];
                p[0] = p[1] = p[2] = (x + y) % 2 ? 255 : 0;
            }
        }
        ++held;
        return TextureRegistry::Frame{pixels.data(), fw, fh, [&] { --held; }};
    });
    TextureView view(registry, id);
    view.resize(100, 60);
    view.show();
    registry.markFrameAvailable(id);
    ASSERT_TRUE(test::waitUntil([&] { return view.framesDrawn() > 0; }));
    ASSERT_EQ(view.lastFrame().size(), QSize(80, 60));
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.pixelColor(5, 30), QColor(Qt::black)) << "the bar beside the picture";
    for (const QPoint p : {QPoint(10, 0), QPoint(11, 0), QPoint(50, 31), QPoint(89, 59)}) {
        const int x = p.x() - 10;  // the picture starts 10 pixels in
        EXPECT_EQ(shot.pixelColor(p), (x + p.y()) % 2 ? QColor(Qt::white) : QColor(Qt::black))
            << p.x() << "," << p.y();
    }
    EXPECT_EQ(held.load(), 1);
    registry.unregisterTexture(id);
    ASSERT_TRUE(test::waitUntil([&] { return held.load() == 0; }));
    EXPECT_TRUE(view.lastFrame().isNull());
}
