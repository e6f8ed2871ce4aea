/*
 * Tests the record of which main camera stream is live, held as one identity, a generation number
 * and a live flag. beginStart raises the generation, clears the flag and returns a token;
 * completeStart sets the flag only if that token is still the newest. markLive skips the token,
 * and restoreInvalidation makes a stream live again after a start that was not completed. Since
 * there is one slot, a newer start or another identity displaces what was there.
 */
#include <gtest/gtest.h>

#include "features/main_camera/presentation/providers/main_camera_stream_liveness_notifier.h"

namespace zv {
namespace {

const MainCameraStreamIdentity kA{CameraType::local, QStringLiteral("/dev/video0")};
const MainCameraStreamIdentity kB{CameraType::local, QStringLiteral("/dev/video2")};

class StreamLivenessTest : public ::testing::Test {
protected:
    StreamLivenessTest() {
        // Counts signals, so a test can tell a real no-op from an update that ends in an equal
        // state.
        QObject::connect(&liveness, &NotifierBase::changed, [this] { ++notifications; });
    }
    MainCameraStreamLivenessNotifier liveness;
    int notifications = 0;
};

TEST_F(StreamLivenessTest, AStartCompletesOnlyWhenNothingCameInBetween) {
    EXPECT_EQ(liveness.state(), MainCameraStreamLiveness{});
    EXPECT_FALSE(liveness.state().isLiveFor(kA));

    const auto first = liveness.beginStart(kA);
    EXPECT_EQ(first, (MainCameraStreamGeneration{kA, 1}));
    EXPECT_TRUE(liveness.completeStart(first));
    EXPECT_EQ(liveness.state(), (MainCameraStreamLiveness{kA, 1, true}));

    const auto stale = liveness.beginStart(kA);
    const auto latest = liveness.beginStart(kA);
    // The two starts took generations 2 and 3. Completing 2 is refused and changes nothing, so the
    // state stays at 3, not live, until the token for 3 arrives.
    EXPECT_FALSE(liveness.completeStart(stale));
    EXPECT_EQ(liveness.state(), (MainCameraStreamLiveness{kA, 3, false}));
    EXPECT_TRUE(liveness.completeStart(latest));
    EXPECT_TRUE(liveness.state().isLiveGeneration(kA, 3));
    EXPECT_FALSE(liveness.state().isLiveGeneration(kA, 1))
        << "a generation read before a later start is stale";
}

TEST_F(StreamLivenessTest, MarkLiveChangesOnlyWhenNotAlreadyLiveForThatIdentity) {
    liveness.completeStart(liveness.beginStart(kA));
    // A baseline instead of a fixed number, so the test does not depend on how many signals the
    // start itself sends.
    const int before = notifications;
    liveness.markLive(kA);
    EXPECT_EQ(liveness.state(), (MainCameraStreamLiveness{kA, 1, true}));
    EXPECT_EQ(notifications, before) << "watchers are not told of a no-op";

    // A different identity goes live in one step: generation 1 becomes 2 and watchers get a single
    // signal, with no state in between.
    liveness.markLive(kB);
    EXPECT_EQ(liveness.state(), (MainCameraStreamLiveness{kB, 2, true}));
    EXPECT_EQ(notifications, before + 1);
}

TEST_F(StreamLivenessTest, InvalidationIsRestoredOnlyWhileItIsTheCurrentOne) {
    liveness.completeStart(liveness.beginStart(kA));
    // Built by hand to equal the token of the start completed above.
    const auto whileLive = MainCameraStreamGeneration{kA, 1};
    EXPECT_FALSE(liveness.isCurrentInvalidation(whileLive)) << "a live stream has no invalidation";

    // Starting again on a live stream takes generation 2 and clears the flag. Restoring sets the
    // flag under that same generation; it neither returns to 1 nor moves on to 3.
    const auto invalidation = liveness.beginStart(kA);
    EXPECT_TRUE(liveness.isCurrentInvalidation(invalidation));
    EXPECT_TRUE(liveness.restoreInvalidation(invalidation));
    EXPECT_EQ(liveness.state(), (MainCameraStreamLiveness{kA, 2, true}));
    EXPECT_FALSE(liveness.restoreInvalidation(invalidation)) << "already live again";

    // This start is generation 3 and the next is 4, so restoring 3 must fail and leave 4 waiting.
    const auto overtaken = liveness.beginStart(kA);
    liveness.beginStart(kA);
    EXPECT_FALSE(liveness.restoreInvalidation(overtaken));
    EXPECT_EQ(liveness.state(), (MainCameraStreamLiveness{kA, 4, false}));
}

TEST_F(StreamLivenessTest, TheSameIdUnderAnotherCameraTypeIsAnotherStream) {
    // Same id, other type: the identity is the pair, so a comparison by path alone would mix the
    // two up.
    const MainCameraStreamIdentity bralix{CameraType::bralix, kA.id};
    liveness.completeStart(liveness.beginStart(kA));
    EXPECT_NE(bralix, kA);
    EXPECT_FALSE(liveness.state().isLiveFor(bralix));
    liveness.markLive(bralix);
    EXPECT_EQ(liveness.state().generation, 2);
    // Marking the other stream live took the single slot, so the first one is no longer live
    // although nobody stopped it.
    EXPECT_FALSE(liveness.state().isLiveFor(kA));
}

}  // namespace
}  // namespace zv
