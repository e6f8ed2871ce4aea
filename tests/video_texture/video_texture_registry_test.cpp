/*
 * Drives a texture registry through acquire, release and cleanup against an in-memory plug-in, and
 * checks the reservations, reference counts, orphans and log entries that result. A fixture owns
 * the log capture, the plug-in and the registry, and gives tests a blocking acquire for the simple
 * cases. Tests about overlap make the plug-in hold its answers, start coroutines that write to
 * local variables, let them run until they wait, and then open the gate. Expected reservations are
 * written as texture id, then camera id: the first comes from the plug-in's counter, the second
 * from the registry.
 */
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

#include "core/errors/app_errors.h"
#include "features/video_texture/data/services/plugin_video_texture_registry.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {
namespace {

// Compared as a whole, so a test can check in one step that a repeated creation asked for the same
// camera id and size.
struct CreateCall {
    int cameraId;
    int width;
    int height;
    bool operator==(const CreateCall&) const = default;
};

// Answers texture ids 1, 2, 3 ... in call order; can hold answers back and fail on request.
class FakeTexturePlugin : public VideoTexturePlugin {
public:
    // The id is taken before any wait or failure, so a failed creation uses one up: after a
    // failure on the first call, the next call answers 2.
    QCoro::Task<std::int64_t> createTexture(int cameraId, int width, int height) override {
        calls.push_back({cameraId, width, height});
        const std::int64_t id = ++lastId;
        // The flag is copied and cleared before the coroutine can suspend, so it applies to this
        // one call even if another creation starts while this one is held.
        const bool fail = failNext;
        failNext = false;
        if (holdAnswers) co_await releaser.wait();
        if (fail)
            throw PlatformException(QStringLiteral("TEXTURE"), QStringLiteral("no texture"), std::nullopt);
        co_return id;
    }

    // Clearing the flag lets later creations answer at once; opening the gate resumes those
    // already waiting on it.
    void answerHeld() {
        holdAnswers = false;
        releaser.open();
    }

    std::vector<CreateCall> calls;
    std::int64_t lastId = 0;
    bool failNext = false;
    bool holdAnswers = false;
    TextureCreationGate releaser;
};

// The registry's own log entries.
class LogLines {
public:
    // Both text and level must match, so an error entry has to be asked for with its level.
    bool has(const QString& message, LogLevel level = LogLevel::info) const {
        for (const auto& e : mine()) {
            if (e.message == message && e.level == level) return true;
        }
        return false;
    }
    // Gives the value from the first entry that has both the message and the key. If none does,
    // the result is an invalid QVariant, which toInt() turns into 0.
    QVariant dataOf(const QString& message, const QString& key) const {
        for (const auto& e : mine()) {
            if (e.message != message) continue;
            if (const auto value = e.value(key)) return *value;
        }
        return {};
    }

private:
    // Filters the capture anew on each call, so entries logged between two checks are seen.
    std::vector<test::LogCapture::Entry> mine() const {
        return capture_.withTag(QStringLiteral("VideoTextureRegistry"));
    }

    test::LogCapture capture_;
};

// Runs an acquire in the background; its answer lands in *out. (Parameters, unlike lambda
// captures, live in the coroutine frame.)
QCoro::Task<> acquireInto(PluginVideoTextureRegistry* registry, QString key,
                          std::optional<std::optional<VideoTextureReservation>>* out) {
    *out = co_await registry->acquire(key, 10, 10);
}

// The flag is set after the cleanup has finished, so a false value means it is still waiting. Both
// pointers must stay valid until then.
QCoro::Task<> cleanupInto(PluginVideoTextureRegistry* registry, bool* done) {
    co_await registry->cleanupAll();
    *done = true;
}

class RegistryTest : public ::testing::Test {
protected:
    // Blocks until the answer is there. Tests that hold the plug-in's answers use acquireInto
    // instead, because they must get control back to call answerHeld().
    std::optional<VideoTextureReservation> acquire(const QString& key, int width = 640, int height = 480) {
        return test::await(registry->acquire(key, width, height));
    }

    // Members are built in order and destroyed in reverse, so the capture exists before the
    // registry is made and outlives it.
    LogLines logs;
    // Declared first: the registry borrows it and may be reset while a creation waits on it.
    FakeTexturePlugin plugin;
    // Held by pointer so that a test can destroy the registry midway while the plug-in lives on.
    std::unique_ptr<PluginVideoTextureRegistry> registry =
        std::make_unique<PluginVideoTextureRegistry>(plugin);
};

TEST_F(RegistryTest, KeysGetCameraIdsFrom1000AndKeepThemAcrossReleaseAndReuse) {
    EXPECT_EQ(acquire("/dev/video0"), (VideoTextureReservation{1, 1000}));
    EXPECT_EQ(acquire("slot:1"), (VideoTextureReservation{2, 1001}));
    EXPECT_EQ(acquire("network"), (VideoTextureReservation{3, 1002}));
    EXPECT_TRUE(logs.has("Created video texture for slot:1"));
    EXPECT_EQ(logs.dataOf("Created video texture for slot:1", "cameraId").toInt(), 1001);

    registry->release("slot:1");
    EXPECT_EQ(registry->textureIdFor("slot:1"), std::nullopt);
    EXPECT_TRUE(registry->hasOrphan("slot:1"));
    EXPECT_TRUE(logs.has("Preserved released texture for orphan reuse"));

    // The key gets back the same pair it had before the release, texture 2 with camera 1001, and
    // its count starts again at 1.
    EXPECT_EQ(acquire("slot:1"), (VideoTextureReservation{2, 1001}));
    EXPECT_EQ(plugin.calls.size(), 3u) << "an orphan of the same size is reused without the plug-in";
    EXPECT_TRUE(logs.has("Reusing orphaned texture for slot:1"));
    EXPECT_EQ(logs.dataOf("Reusing orphaned texture for slot:1", "restoration").toBool(), false);
    EXPECT_EQ(registry->referenceCount("slot:1"), 1);
    EXPECT_FALSE(registry->hasOrphan("slot:1"));
}

// The count goes 1, 2, 1 and then 0; the texture stays active until that last step and becomes an
// orphan there.
TEST_F(RegistryTest, ActiveKeyIsCountedAndOnlyTheLastReleaseOrphansIt) {
    acquire("k");
    EXPECT_EQ(acquire("k"), (VideoTextureReservation{1, 1000}));
    EXPECT_EQ(logs.dataOf("Reusing active texture for k", "references").toInt(), 2);
    registry->release("k");
    EXPECT_EQ(registry->textureIdFor("k"), 1);
    EXPECT_EQ(registry->referenceCount("k"), 1);
    registry->release("k");
    EXPECT_EQ(registry->textureIdFor("k"), std::nullopt);
    EXPECT_TRUE(registry->hasOrphan("k"));
}

TEST_F(RegistryTest, OverlappingAcquiresOfOneKeyShareOneCreation) {
    plugin.holdAnswers = true;
    // The outer optional says whether the acquire has finished, the inner one whether it got a
    // texture. A plain optional could not tell a pending acquire from a failed one.
    std::optional<std::optional<VideoTextureReservation>> first;
    std::optional<std::optional<VideoTextureReservation>> second;
    auto a = acquireInto(registry.get(), "k", &first);
    auto b = acquireInto(registry.get(), "k", &second);
    // Lets both acquires run as far as they can, so the single plug-in call is counted while
    // neither has an answer.
    test::settle();
    ASSERT_EQ(plugin.calls.size(), 1u);
    plugin.answerHeld();
    ASSERT_TRUE(test::waitUntil([&] { return first && second; }));
    EXPECT_EQ(*first, (VideoTextureReservation{1, 1000}));
    EXPECT_EQ(plugin.calls[0], (CreateCall{1000, 10, 10}));
    EXPECT_EQ(*second, *first);
    EXPECT_EQ(registry->referenceCount("k"), 2);
}

TEST_F(RegistryTest, FailedCreationAnswersNothingAndTheNextAcquireTriesAgainWithTheSameCameraId) {
    plugin.failNext = true;
    EXPECT_EQ(acquire("k"), std::nullopt);
    EXPECT_TRUE(logs.has("Failed to create video texture for k", LogLevel::error));
    EXPECT_EQ(registry->textureIdFor("k"), std::nullopt);

    // The failed attempt used up texture id 1 in the fake, hence 2 here, while the key keeps
    // camera id 1000.
    EXPECT_EQ(acquire("k"), (VideoTextureReservation{2, 1000}));
    ASSERT_EQ(plugin.calls.size(), 2u);
    EXPECT_EQ(plugin.calls[1], plugin.calls[0]);
}

TEST_F(RegistryTest, ReleaseWithoutActiveTextureOnlyLogs) {
    registry->release("never");
    EXPECT_TRUE(logs.has("No active texture to release for never"));
    EXPECT_FALSE(registry->hasOrphan("never"));

    // Released while its creation is in flight: the creation still ends with one reference.
    plugin.holdAnswers = true;
    std::optional<std::optional<VideoTextureReservation>> got;
    auto a = acquireInto(registry.get(), "k", &got);
    test::settle();
    // The key has no texture yet, so this release takes nothing off the count, and the acquire
    // still ends at 1 rather than 0.
    registry->release("k");
    EXPECT_TRUE(logs.has("No active texture to release for k"));
    plugin.answerHeld();
    ASSERT_TRUE(test::waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(registry->referenceCount("k"), 1);
}

TEST_F(RegistryTest, CleanupForgetsEverythingButNeverReusesCameraIds) {
    acquire("a");
    acquire("b");
    acquire("c");
    // Leaves one orphan beside two active keys, so the cleanup has to clear both kinds.
    registry->release("c");
    test::await(registry->cleanupAll());
    for (const char* key : {"a", "b", "c"}) {
        EXPECT_EQ(registry->textureIdFor(key), std::nullopt) << key;
        EXPECT_FALSE(registry->hasOrphan(key)) << key;
    }
    // Keys a, b and c took 1000 to 1002, so numbering goes on at 1003. The two acquires after the
    // cleanup bring the plug-in calls from three to five.
    EXPECT_EQ(acquire("d")->cameraId, 1003);
    EXPECT_EQ(acquire("a")->cameraId, 1004) << "a forgotten key starts over with a new camera id";
    EXPECT_EQ(plugin.calls.size(), 5u);
}

TEST_F(RegistryTest, CleanupWaitsForCreationsInFlight) {
    plugin.holdAnswers = true;
    std::optional<std::optional<VideoTextureReservation>> got;
    bool cleaned = false;
    auto a = acquireInto(registry.get(), "k", &got);
    auto c = cleanupInto(registry.get(), &cleaned);
    test::settle();
    EXPECT_FALSE(cleaned);
    plugin.answerHeld();
    ASSERT_TRUE(test::waitUntil([&] { return cleaned; }));
    // The waiting caller still gets its reservation, yet by the time the cleanup reports done the
    // key has no active texture.
    EXPECT_TRUE(got.has_value() && got->has_value());
    EXPECT_EQ(registry->textureIdFor("k"), std::nullopt);
}

TEST_F(RegistryTest, OrphanReusedAtAnotherSizeIsMadeAgainAtTheNewSize) {
    acquire("k", 640, 480);
    registry->release("k");
    EXPECT_EQ(acquire("k", 1280, 720), (VideoTextureReservation{2, 1000}));
    ASSERT_EQ(plugin.calls.size(), 2u);
    EXPECT_EQ(plugin.calls[1], (CreateCall{1000, 1280, 720}));

    // When that fails the old texture stays the key's orphan.
    registry->release("k");
    // This attempt uses up the fake's id 3 and fails. Texture 2, made at 1280x720, remains the
    // orphan, so asking for that size again returns it with no new creation.
    plugin.failNext = true;
    EXPECT_EQ(acquire("k", 320, 240), std::nullopt);
    EXPECT_TRUE(registry->hasOrphan("k"));
    EXPECT_EQ(acquire("k", 1280, 720), (VideoTextureReservation{2, 1000}));
}

TEST_F(RegistryTest, AcquireWaitingWhenTheRegistryGoesAwayAnswersNothing) {
    plugin.holdAnswers = true;
    std::optional<std::optional<VideoTextureReservation>> first;
    std::optional<std::optional<VideoTextureReservation>> second;
    auto a = acquireInto(registry.get(), "k", &first);
    auto b = acquireInto(registry.get(), "k", &second);
    test::settle();
    // Destroys the registry while one creation is held and both acquires wait on it. The plug-in
    // must survive this, as its coroutine is resumed on the next line.
    registry.reset();
    plugin.answerHeld();
    // Tests the outer optionals, so an acquire that finished with an empty answer counts as done.
    // Both must finish rather than hang.
    ASSERT_TRUE(test::waitUntil([&] { return first && second; }));
    EXPECT_EQ(*first, std::nullopt);
    EXPECT_EQ(*second, std::nullopt);
}

}  // namespace
}  // namespace zv
