// The profile panel's state: following the camera, one operation at a time, events into messages,
// and the copy to the on-sensor profile with the stream watched throughout.
#include "profile_notifier_fixture.h"
#include "support/log_capture.h"

namespace zv {
namespace {

// Adds nothing to the shared fixture, which supplies store, select, state and the activation
// double; the panel tests build on the same one.
class ProfileNotifierTest : public test::ProfileNotifierFixture {};

TEST_F(ProfileNotifierTest, LoadsTheChosenCameraAtCreationAndFollowsCameraChanges) {
    store("lobby", {profile("Day"), profile("Night")}, 1);
    store("porch", {profile("Dusk")});
    select("127.0.0.2", "lobby");
    // Read before the event loop runs again. Once waitUntil lets it run, the load can finish and
    // the loading state is gone.
    EXPECT_EQ(state().kind, ProfileState::Kind::loading) << "a notifier made after the choice loads at once";
    ASSERT_TRUE(test::waitUntil([&] { return state().isLoaded(); }));
    EXPECT_EQ(state().collection.profileNames(), (QStringList{"Day", "Night"}));
    EXPECT_EQ(state().collection.defaultProfileIndex, 1);

    QList<ProfileState> seen;
    QObject listener;
    // Collects each state as it is set, because the brief reloading state could come and go
    // between two polls of waitUntil.
    notifier().listen(&listener, [&](const ProfileState&, const ProfileState& next) { seen << next; });
    select("127.0.0.3", "porch");
    ASSERT_TRUE(test::waitUntil([&] { return state().collection.deviceKey == "porch"; }));
    EXPECT_FALSE(state().isReloading);
    // At least two states: lobby marked as reloading, then porch. More are allowed, so the checks
    // below look only at the first.
    ASSERT_GE(seen.size(), 2);
    EXPECT_TRUE(seen[0].isReloading) << "the previous collection stays until the new one arrives";
    EXPECT_EQ(seen[0].collection.deviceKey, "lobby");

    // Another camera's events change nothing.
    auto& bus = container.read(eventBusProvider);
    // The event carries an empty collection for lobby while porch is chosen. If the notifier took
    // it, the names would become an empty list instead of "Dusk".
    bus.publish(std::make_shared<DefaultProfileChangedEvent>("lobby", 0, ProfileCollection{"lobby", {}, 0}));
    test::settle();
    EXPECT_EQ(state().collection.profileNames(), QStringList{"Dusk"});

    deselect();
    ASSERT_TRUE(test::waitUntil([&] { return state().kind == ProfileState::Kind::initial; }));
}

TEST_F(ProfileNotifierTest, ALoadFailureBeforeAnyCollectionIsAnErrorState) {
    home.writeStore("{not json");
    // The broken store is in place before the choice, so the very first load fails and there is no
    // earlier collection to fall back on.
    select("127.0.0.2", "lobby");
    ASSERT_TRUE(test::waitUntil([&] { return state().kind == ProfileState::Kind::error; }));
    EXPECT_FALSE(state().message.isEmpty());
    EXPECT_TRUE(state().toString().startsWith("ProfileError(message: "));
    EXPECT_FALSE(state().canDelete());
}

TEST_F(ProfileNotifierTest, OneOperationAtATimeEachEndingInItsEvent) {
    store("lobby", {profile("Day")});
    select("127.0.0.2", "lobby");
    ASSERT_TRUE(test::waitUntil([&] { return state().isLoaded(); }));

    notifier().addProfile();
    // isSaving is set before addProfile returns, which is what lets the two calls below be turned
    // away without any waiting.
    EXPECT_TRUE(state().isSaving);
    EXPECT_FALSE(state().canActivate() || state().canSave() || state().canDelete());
    notifier().addProfile();  // ignored while the first runs
    notifier().deleteDefaultProfile();
    ASSERT_TRUE(test::waitUntil([&] { return !state().isSaving; }));
    // Gives an operation that was queued instead of dropped the time to run and spoil the list
    // checked next.
    test::settle();
    // One stored profile makes the new one "Profile_2", and it becomes the default at index 1. A
    // second add that got through would leave a third name, a delete one name fewer.
    EXPECT_EQ(state().collection.profileNames(), (QStringList{"Day", "Profile_2"}));
    EXPECT_EQ(state().collection.defaultProfileIndex, 1);
    EXPECT_FALSE(state().canActivate()) << "a name-only profile cannot be activated";

    notifier().renameDefault("Evening");
    ASSERT_TRUE(test::waitUntil([&] { return state().collection.profileNames().contains("Evening"); }));
    notifier().setDefault(0);
    // Both conditions are needed: canActivate is false while an operation runs, so the index alone
    // would be too early a signal.
    ASSERT_TRUE(
        test::waitUntil([&] { return state().collection.defaultProfileIndex == 0 && !state().isSaving; }));
    // "Day" was stored complete, so moving the default from the name-only profile back to it makes
    // activation possible again.
    EXPECT_TRUE(state().canActivate());
}

TEST_F(ProfileNotifierTest, ActivationSetsTheControlModeAndReportsTheOutcome) {
    store("lobby", {profile("Day", ControlMode::uvc)});
    select("127.0.0.2", "lobby");
    ASSERT_TRUE(test::waitUntil([&] { return state().canActivate(); }));
    // Starts from the mode the profile does not have, so that the uvc read further down can only
    // come from the activation.
    container.read(propertyControlModeProvider).setMode(ControlMode::isp);

    notifier().activateDefaultProfile();
    ASSERT_TRUE(test::waitUntil([&] { return state().successMessage.has_value(); }));
    EXPECT_EQ(*state().successMessage, "Profile activated successfully");
    EXPECT_EQ(container.read(propertyControlModeProvider).state(), ControlMode::uvc);
    EXPECT_EQ(activation->calls, QStringList{"activate Day on lobby (127.0.0.2)"});

    activation->activateError = QStringLiteral("refused");
    notifier().activateDefaultProfile();
    ASSERT_TRUE(test::waitUntil([&] { return state().errorMessage.has_value(); }));
    EXPECT_EQ(*state().errorMessage, "Exception: refused");
    EXPECT_FALSE(state().isSaving);
    EXPECT_FALSE(state().successMessage) << "a new state drops the previous message";
    // A failed activation touches the messages and the flag, not the loaded collection.
    EXPECT_EQ(state().collection.profileNames(), QStringList{"Day"});
}

TEST_F(ProfileNotifierTest, ActivationForACameraChosenAwayWhileWaitingDoesNothing) {
    store("lobby", {profile("Day")});
    select("127.0.0.2", "lobby");
    ASSERT_TRUE(test::waitUntil([&] { return state().canActivate(); }));
    // Hold the guard so the activation waits, then choose another camera.
    auto& guard = container.read(mainCameraLifecycleGuardProvider);
    bool release = false;
    // Occupies the guard until release turns true, looking again after each short pause. The
    // coroutine refers to the local flag, so the task is awaited before the test ends.
    auto held = guard.runExclusive([&release](const MainCameraLifecycleOwnership&) -> QCoro::Task<void> {
        while (!release) {
            auto pause = delay(5);
            co_await std::move(pause);
        }
    });
    notifier().activateDefaultProfile();
    // The activation was asked for lobby and is still waiting when porch is chosen, so its camera
    // is no longer the current one when its turn comes.
    select("127.0.0.3", "porch");
    test::settle();
    release = true;
    test::await(std::move(held));
    // With the guard free again, the waiting activation gets its turn here. Without this pause the
    // empty lists below would prove nothing.
    test::settle();
    EXPECT_TRUE(activation->calls.isEmpty());
    EXPECT_TRUE(steps.isEmpty());
}

TEST_F(ProfileNotifierTest, CopyToOspNeedsALiveStreamAndReportsAStopDuringTheSave) {
    store("lobby", {profile("Day", ControlMode::uvc)});
    select("127.0.0.2", "lobby");
    ASSERT_TRUE(test::waitUntil([&] { return state().canActivate(); }));
    EXPECT_FALSE(state().canSetAsOsp());
    // Called although canSetAsOsp is false, so the notifier itself has to refuse and not just the
    // button.
    notifier().setAsOsp();
    test::settle();
    EXPECT_TRUE(activation->calls.isEmpty()) << "nothing without a stream";

    select("127.0.0.2", "lobby", true);
    ASSERT_TRUE(test::waitUntil([&] { return state().canSetAsOsp(); }));
    notifier().setAsOsp();
    ASSERT_TRUE(test::waitUntil([&] { return state().successMessage.has_value(); }));
    EXPECT_EQ(*state().successMessage, "Profile copied to OSP successfully");
    // The order matters: the profile is applied to the camera first, and only then does the camera
    // save what it holds.
    EXPECT_EQ(activation->calls,
              (QStringList{"activate Day on lobby (127.0.0.2)", "save osp on lobby (127.0.0.2)"}));
    EXPECT_EQ(container.read(propertyControlModeProvider).state(), ControlMode::uvc);

    // The sensor keeps what the camera holds: a profile it did not take whole is no clean copy.
    activation->untaken = {{IspPropertyId::saturation, 100000, 16, PropertyRange{0, 60, 1, 16}}};
    // Created after the clean copy, so only lines logged from here on are counted.
    test::LogCapture logs;
    notifier().setAsOsp();
    ASSERT_TRUE(test::waitUntil([&] { return state().warningMessage.has_value(); }));
    EXPECT_EQ(*state().warningMessage,
              "Profile copied to OSP, but the camera did not take every value:\n"
              "Saturation: 100000 asked, 16 held (range 0-60)");
    EXPECT_FALSE(state().successMessage);
    // A copy begins with an activation, and the log line carries the activation's wording even
    // though the user asked for a copy.
    const auto warnings = logs.withPrefix(QStringLiteral("Profile \"Day\" activated on "));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, LogLevel::warning);
    activation->untaken.clear();

    // The stream restarts (a new generation) while the camera saves.
    activation->duringSaveOsp = [this] { liveness->beginStart({CameraType::bralix, "127.0.0.2"}); };
    notifier().setAsOsp();
    // Restarting the same camera at the same address is enough to fail the copy, because the
    // stream seen at the start is not the one there at the end.
    ASSERT_TRUE(test::waitUntil([&] { return state().errorMessage.has_value(); }));
    EXPECT_EQ(*state().errorMessage, "Camera streaming stopped while the OSP profile was being saved");
    EXPECT_FALSE(state().isSaving);

    // A refused save is reported by its event and clears the flag.
    activation->duringSaveOsp = nullptr;
    liveness->markLive({CameraType::bralix, "127.0.0.2"});
    activation->saveOspError = QStringLiteral("flag refused");
    // The restart left the stream not yet live. Without markLive and this wait, the next setAsOsp
    // would be ignored as it was at the start.
    ASSERT_TRUE(test::waitUntil([&] { return state().canSetAsOsp(); }));
    notifier().setAsOsp();
    // Compares the text instead of asking whether there is one, since the message of the previous
    // failure may still be set when the wait begins.
    ASSERT_TRUE(test::waitUntil([&] { return state().errorMessage == "Exception: flag refused"; }));
    EXPECT_FALSE(state().isSaving);
}

}  // namespace
}  // namespace zv
