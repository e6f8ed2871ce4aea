/*
 * Runs the use cases that save, reset, copy and activate a camera's OSP profile against recording
 * fakes, then drives one activation over a simulated network camera. A test builds a camera
 * context, awaits the use case and compares what the fakes recorded with the lines in the event
 * log. Expected failures come back as false or as plain completion together with an
 * OspProfileOperationFailedEvent, so the event text is where the cause is checked. The fakes and
 * the log share one bus per fixture, and settle() is called before the log is read. The copy tests
 * use the container's own profile repository, so their results are read back from storage.
 */
#include <gtest/gtest.h>

#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/domain/services/local_camera_main_session_store.h"
#include "features/local_camera/domain/usecases/apply_main_local_camera_stream_format_usecase.h"
#include "features/os_profile/di/profile_providers.h"
#include "features/os_profile/domain/repositories/profile_repository.h"
#include "features/os_profile/domain/services/profile_activation_effects.h"
#include "features/os_profile/presentation/providers/untaken_profile_message.h"
#include "features/osp_profile/di/osp_profile_providers.h"
#include "features/osp_profile/domain/usecases/activate_osp_profile_usecase.h"
#include "features/osp_profile/domain/usecases/reset_osp_profile_usecase.h"
#include "features/osp_profile/domain/usecases/save_osp_profile_usecase.h"
#include "features/osp_profile/domain/usecases/set_osp_as_profile_usecase.h"
#include "features/osp_profile/presentation/providers/osp_profile_camera_context_provider.h"
#include "features/property_controls/domain/usecases/reset_property_usecase.h"
#include "os_profile/os_profile_test_support.h"
#include "osp_profile_test_support.h"
#include "support/bralix_camera_rig.h"
#include "support/local_camera_gateway_stub.h"
#include "support/private_home.h"

namespace zv::test {
namespace {

// Builds the context from a USB camera state, then adds the property target by hand. Passing
// withTarget = false skips that step, which is how the reset test gets a camera whose properties
// cannot be addressed. The optional is dereferenced unchecked, so the state given here must be one
// that yields a context.
OspProfileCameraContext ospLocal(const QString& name, bool withTarget = true) {
    auto context = *ospProfileCameraContextOf(
        ospLocalState(ospUsbCamera(name, QStringLiteral("/dev/video0"), QStringLiteral("UID"))), std::nullopt,
        true, {});
    if (withTarget) {
        PropertyOperationTarget target;
        target.cameraId = context.id;
        target.displayName = name;
        target.cameraType = CameraType::local;
        target.devicePath = QStringLiteral("/dev/video0");
        target.deviceName = name;
        target.sessionId = QStringLiteral("main-/dev/video0");
        target.controlMode = ControlMode::uvc;  // the panel's mode; the reset still goes through ISP
        context.propertyTarget = target;
    }
    return context;
}

OspProfileCameraContext ospNetwork(bool streaming = true) {
    auto state = ospBralixState(QStringLiteral("127.0.0.2"), QStringLiteral("lobby"), true);
    state.bralix = state.bralix->copyWith({.isStreaming = streaming});
    auto context = *ospProfileCameraContextOf(
        state, std::nullopt, streaming,
        MainCameraStreamLiveness{MainCameraStreamIdentity{CameraType::bralix, "127.0.0.2"}, 1, streaming});
    PropertyOperationTarget target;
    target.cameraId = context.id;
    target.displayName = context.displayName();
    target.cameraType = CameraType::bralix;
    target.bralixTarget = BralixPropertyTarget{QStringLiteral("127.0.0.2"), 8080};
    context.propertyTarget = target;
    return context;
}

// Members are built in declaration order: the log subscribes to *bus, so bus has to stay above it.
// The derived fixtures hand the same bus and flags to their use cases, which is why their events
// show up in this log.
class OspUseCaseTest : public ::testing::Test {
protected:
    std::shared_ptr<EventBus> bus = std::make_shared<EventBus>();
    OspEventLog events{*bus};
    std::shared_ptr<FakeOspRepository> flags = std::make_shared<FakeOspRepository>();
};

TEST_F(OspUseCaseTest, SaveWritesTheFlagOrAnnouncesTheFailure) {
    SaveOspProfileUseCase save(*flags, *bus);
    EXPECT_TRUE(await(save.call(ospLocal("HZB"))));
    EXPECT_EQ(flags->writes, QStringList{"HZB=2"});

    // The fake records an attempt even when it refuses it. One accepted write and one refused
    // write give the two entries counted at the end, and the unsupported camera adds none.
    flags->writeError = QStringLiteral("refused");
    EXPECT_FALSE(await(save.call(ospLocal("HZB"))));
    OspProfileCameraContext unsupported = ospNetwork();
    unsupported.supportsOsp = false;
    EXPECT_FALSE(await(save.call(unsupported)));
    settle();
    // Two lines for three calls: the successful save publishes nothing itself. A thrown error is
    // shown with its "Exception: " prefix, while missing support is reported as a plain sentence.
    EXPECT_EQ(events.lines,
              (QStringList{"OspProfileOperationFailedEvent HZB save osp profile: Exception: refused",
                           "OspProfileOperationFailedEvent lobby save osp profile: Camera does not "
                           "support OSP profile configuration"}))
        << "the saved event is the caller's";
    EXPECT_EQ(flags->writes.size(), 2) << "no write for the camera without support";
}

// The reset runs through a real ResetPropertyUseCase down to a fake repository, so each property
// write is visible in order. The use cases are constructed from the members above them, so the
// declaration order matters.
class OspUseCaseResetTest : public OspUseCaseTest {
protected:
    std::shared_ptr<ResettablePropertyRepository> properties =
        std::make_shared<ResettablePropertyRepository>();
    ResetPropertyUseCase resetProperty{*properties, *bus};
    ResetOspProfileUseCase reset{*flags, resetProperty, *bus};
    bool persist = true;
    // Reads persist at the moment of the call, not when the fixture is built. A test can therefore
    // flip it in the middle of a reset and the use case sees the change at its next check.
    ResetOspProfileUseCase::CanPersist canPersist = [this] { return persist; };
};

// How many properties are reset depends on the camera: the two local contexts differ in name
// alone, yet HZB-AR0821 gets 26 writes and HZB-AR0233 gets 21, the same as the network camera. The
// local targets are in UVC mode, so the "@isp" count also shows that the target's own mode is not
// used.
TEST_F(OspUseCaseResetTest, ResetsTheProfileSetThroughIspThenSaves) {
    struct Case {
        OspProfileCameraContext context;
        int count;
    };
    const std::vector<Case> cases{
        {ospLocal("HZB-AR0821"), 26}, {ospLocal("HZB-AR0233"), 21}, {ospNetwork(), 21}};
    for (const Case& c : cases) {
        // The fakes are shared by the three cases. Without clearing, the count and the first and
        // last entries would mix in the previous camera's writes.
        properties->writes.clear();
        flags->writes.clear();
        EXPECT_TRUE(await(reset.call(c.context, canPersist))) << c.context.deviceKey.toStdString();
        // Has to be an ASSERT: first() and last() below are undefined on an empty list.
        ASSERT_EQ(properties->writes.size(), c.count) << c.context.deviceKey.toStdString();
        EXPECT_EQ(properties->writes.first(), "brightness@isp");
        EXPECT_EQ(properties->writes.filter("@isp").size(), c.count) << "always ISP";
        EXPECT_EQ(properties->writes.last(), c.count == 26 ? "ehdrRatioMax@isp" : "jpegQuality@isp");
        EXPECT_EQ(flags->writes, QStringList{c.context.deviceKey + "=2"});
    }
}

// A refused property does not end the reset while the stream is still up. The fake logs refused
// attempts too, so 2 failures and 19 successes make 21 writes, reported as 2/21. One failure is
// enough to keep the flag from being written.
TEST_F(OspUseCaseResetTest, FailingPropertiesAreCountedAndTheFlagIsNotWritten) {
    properties->failing = {IspPropertyId::gamma, IspPropertyId::zoom};
    EXPECT_FALSE(await(reset.call(ospLocal("HZB"), canPersist)));
    settle();
    EXPECT_EQ(properties->writes.size(), 21) << "the 19 others are still reset";
    EXPECT_TRUE(flags->writes.isEmpty());
    // The log is narrowed to the OSP lines, so other events raised on the bus during the reset do
    // not affect this check.
    EXPECT_EQ(
        events.lines.filter("OspProfile"),
        QStringList{"OspProfileOperationFailedEvent HZB reset osp profile: Failed to reset 2/21 properties"});
}

// Covers the two ways a stopped stream ends a reset. In the first half the writes succeed and the
// stop is noticed through canPersist after the fifth of 21, which gives the "Bad state" message.
// In both halves the remaining properties are left alone and the flag stays unwritten.
TEST_F(OspUseCaseResetTest, StreamStoppingMidResetEndsItWithoutTheFlag) {
    properties->stopAfterWrites = 5;
    properties->onStop = [this] { persist = false; };
    EXPECT_FALSE(await(reset.call(ospLocal("HZB"), canPersist)));
    settle();
    EXPECT_EQ(properties->writes.size(), 5);
    EXPECT_TRUE(flags->writes.isEmpty());
    EXPECT_EQ(events.lines,
              QStringList{"OspProfileOperationFailedEvent HZB reset osp profile: Bad state: Camera "
                          "streaming stopped before the OSP profile could be reset"});

    // A write failing because the stream went away ends the reset with that failure.
    events.lines.clear();
    properties->writes.clear();
    // The first half left persist at false, so it has to be raised again; onStop is still
    // installed and will lower it at the second write.
    persist = true;
    // Brightness is written first and contrast second, so the refused write is also the one at
    // which the stream stops. With canPersist now false the refusal is reported as it is, instead
    // of being counted as in the 2/21 case.
    properties->failing = {IspPropertyId::contrast};
    properties->stopAfterWrites = 2;
    EXPECT_FALSE(await(reset.call(ospLocal("HZB"), canPersist)));
    settle();
    EXPECT_EQ(properties->writes.size(), 2);
    EXPECT_TRUE(flags->writes.isEmpty());
    EXPECT_EQ(events.lines,
              QStringList{"OspProfileOperationFailedEvent HZB reset osp profile: Exception: write refused"});
}

// The missing target is found before the first property write, although canPersist would allow the
// reset. The message names the device, so the user can tell which camera is meant.
TEST_F(OspUseCaseResetTest, NeedsAPropertyTarget) {
    EXPECT_FALSE(await(reset.call(ospLocal("HZB", false), canPersist)));
    settle();
    EXPECT_EQ(events.lines,
              QStringList{"OspProfileOperationFailedEvent HZB reset osp profile: Bad state: Property "
                          "target is unavailable for HZB"});
    EXPECT_TRUE(properties->writes.isEmpty());
}

// Uses the container's real profile repository, with a fake for the on-sensor side alone. home is
// declared before container, so it exists before the container does and outlives it.
class OspUseCaseCopyTest : public OspUseCaseTest {
protected:
    // Must happen before a provider is read, so that what the container builds publishes on the
    // bus the event log listens to.
    void SetUp() override { container.overrideWith(eventBusProvider, bus); }

    // Reads the collection back through the repository, so the tests check what was stored and not
    // what the use case held in memory.
    ProfileCollection stored(const QString& key) { return await(profiles().loadProfileCollection(key)); }
    ProfileRepository& profiles() { return container.read(profileRepositoryProvider); }

    PrivateHome home;
    ProviderContainer container;
    std::shared_ptr<FakeOspActivationRepository> activation = std::make_shared<FakeOspActivationRepository>();
};

// Starts from Day and Night with Day (index 0) as the default. "  Night  " is trimmed and matches
// index 1, so that entry is replaced and becomes the default while the count stays at 2. "night"
// matches neither name exactly, so it is appended at index 2 and becomes the default in turn.
TEST_F(OspUseCaseCopyTest, CopiesUnderTheTrimmedNameReplacingOnlyAnExactMatch) {
    await(profiles().saveProfileCollection(
        {QStringLiteral("HZB"), {Profile(ospStoredProfile("Day")), Profile(ospStoredProfile("Night"))}, 0}));
    // The format 1280x720@60 YUY2 is the mark of the on-sensor profile: finding it under Night
    // proves that the content was replaced and not just the default index moved.
    activation->osp = ospStoredProfile(QStringLiteral("On-sensor"), {1280, 720, 60, "YUY2"});
    SetOspAsProfileUseCase copy(*activation, container.read(profileRepositoryProvider), *bus);

    await(copy.call(ospLocal("HZB"), QStringLiteral("  Night  ")));
    ProfileCollection c = stored("HZB");
    ASSERT_EQ(c.profiles.size(), 2) << "replaced in place";
    EXPECT_EQ(c.defaultProfileIndex, 1);
    ASSERT_TRUE(c.profiles[1].complete());
    EXPECT_EQ(c.profiles[1].complete()->cameraProfile, (CameraProfile{1280, 720, 60, "YUY2"}));
    EXPECT_EQ(c.profiles[1].profileName(), "Night");

    await(copy.call(ospLocal("HZB"), QStringLiteral("night")));
    c = stored("HZB");
    ASSERT_EQ(c.profiles.size(), 3) << "another case is another name";
    EXPECT_EQ(c.defaultProfileIndex, 2);
    EXPECT_EQ(c.profiles[2].profileName(), "night");
    settle();
    EXPECT_EQ(events.lines,
              (QStringList{"OspProfileSetAsProfileEvent HZB", "OspProfileSetAsProfileEvent HZB"}));
}

// Two failures on an empty collection: the on-sensor profile cannot be loaded, then the name is
// blank once trimmed. Neither may store a profile or move the default.
TEST_F(OspUseCaseCopyTest, IncompleteOrUnnamedCopiesAddNothing) {
    // Subscribes before the first copy, since a later listener would miss a default change and the
    // last check would pass for the wrong reason.
    ProfileEventLog profileEvents(*bus);
    SetOspAsProfileUseCase copy(*activation, container.read(profileRepositoryProvider), *bus);
    activation->loadError = QStringLiteral("OSP profile config missing required fields: ISPProfiles");
    await(copy.call(ospLocal("HZB"), QStringLiteral("Copy")));
    await(copy.call(ospLocal("HZB"), QStringLiteral("   ")));
    settle();
    EXPECT_TRUE(stored("HZB").profiles.isEmpty());
    EXPECT_EQ(
        events.lines,
        (QStringList{"OspProfileOperationFailedEvent HZB set osp as profile: Exception: OSP profile config "
                     "missing required fields: ISPProfiles",
                     "OspProfileOperationFailedEvent HZB set osp as profile: Profile name cannot be empty"}));
    // The one call belongs to the first copy. The name is checked before the camera is asked, so
    // the blank name fails although loadError is still set.
    EXPECT_EQ(activation->calls.size(), 1) << "an empty name loads nothing";
    EXPECT_TRUE(profileEvents.of<DefaultProfileChangedEvent>().empty());
}

// The preview steps and the fake repository append to the same steps list, which makes the order
// of stop, format change and start checkable. steps is declared before bralix, which keeps a raw
// pointer to it.
class OspUseCaseActivateTest : public OspUseCaseTest {
protected:
    void SetUp() override { bralix->steps = &steps; }

    // Makes a preview step that notes its name as soon as it is called and completes after a short
    // delay. The lambda is a plain function returning the delay's task, so its captures are not
    // needed once it has returned.
    ActivateOspProfileUseCase::PreviewStep step(const char* name) {
        return [this, name]() -> QCoro::Task<void> {
            steps.append(QString::fromLatin1(name));
            return zv::delay(1);
        };
    }

    QStringList steps;
    std::shared_ptr<FakeBralixRepository> bralix = std::make_shared<FakeBralixRepository>();
    std::shared_ptr<FakeOspActivationRepository> activation = std::make_shared<FakeOspActivationRepository>();
    std::shared_ptr<FakePropertyRepository> properties = std::make_shared<FakePropertyRepository>();
    LocalCameraMainSessionStore sessions;
    // The tests of this fixture activate network cameras, whose format change goes to bralix, so
    // the second argument can stay null here.
    ApplyProfileFormatUseCase apply{sessions, nullptr, *bralix};
    ProfileActivationEffects effects{*properties, *bus};
    ActivateOspProfileUseCase activate{*activation, apply, effects, *bus};
};

// The context's current format is 1280x720@30 H264. A profile with that same format is still sent
// to the camera, but the preview keeps running. With 1920x1080 the preview is stopped before the
// change and started after it. The context is built afresh for the second call, so it begins at
// 1280x720 again.
TEST_F(OspUseCaseActivateTest, AppliesFormatThenSettingsRestartingOnlyForAnotherFormat) {
    activation->osp = ospStoredProfile(QStringLiteral("On-sensor"), {1280, 720, 30, "H264"});
    const OspProfileActivationResult same =
        await(activate.activate(ospNetwork(), step("start"), step("stop")));
    EXPECT_FALSE(same.previewRestarted);
    EXPECT_EQ(steps, QStringList{"put 127.0.0.2:8080 H264 1280x720@30"}) << "the current format: no stop";
    EXPECT_EQ(activation->calls.last(), "activate On-sensor on lobby (127.0.0.2)");
    EXPECT_FALSE(properties->reads.isEmpty()) << "the properties are read back";

    steps.clear();
    activation->osp = ospStoredProfile(QStringLiteral("On-sensor"), {1920, 1080, 30, "H264"});
    const OspProfileActivationResult other =
        await(activate.activate(ospNetwork(), step("start"), step("stop")));
    EXPECT_TRUE(other.previewRestarted);
    EXPECT_EQ(steps, (QStringList{"stop", "put 127.0.0.2:8080 H264 1920x1080@30", "start"}));
    // The result carries both sides of the change: context keeps the format from before,
    // updatedContext the one now in force.
    EXPECT_EQ(other.updatedContext.currentFormat, (CameraProfile{1920, 1080, 30, "H264"}));
    EXPECT_EQ(other.context.currentFormat, (CameraProfile{1280, 720, 30, "H264"}));
    settle();
    EXPECT_EQ(events.lines,
              (QStringList{"OspProfileActivatedEvent lobby", "OspProfileActivatedEvent lobby"}));
}

// The first call fails while loading the profile, the second while changing the format. Both go
// through call(), which turns the failure into an event instead of letting it reach the awaiting
// test.
TEST_F(OspUseCaseActivateTest, FailuresAreAnnouncedAndNothingIsApplied) {
    activation->loadError = QStringLiteral("OSP profile config missing required fields: CameraProfile");
    await(activate.call(ospNetwork(), step("start"), step("stop")));
    activation->loadError.reset();
    // The format has to differ from the current 1280x720, otherwise the preview would not be
    // stopped and there would be nothing to restore after the failed update.
    activation->osp = ospStoredProfile(QStringLiteral("On-sensor"), {1920, 1080, 30, "H264"});
    bralix->failUpdate = true;
    await(activate.call(ospNetwork(), step("start"), step("stop")));
    settle();
    // The fake's log also holds loads, so the activate lines are picked out before counting.
    EXPECT_EQ(activation->calls.filter("activate").size(), 0) << "settings are not applied";
    EXPECT_EQ(events.lines,
              (QStringList{
                  "OspProfileOperationFailedEvent lobby activate osp profile: Exception: OSP profile config "
                  "missing required fields: CameraProfile",
                  "OspProfileOperationFailedEvent lobby activate osp profile: Failed to update Bralix stream "
                  "format"}));
    EXPECT_EQ(steps.last(), "start") << "the preview is restored after the failed change";
}

// The on-sensor profile of a network camera, kept there in UVC mode (Pan 7200, Tilt 3600), which the
// camera lacks: its activation names every value it sets by hand, in the result and in its event,
// over the simulated camera.
TEST(OspActivationNetworkRoadTest, AnOnSensorProfileInAModeTheCameraLacksNamesEachValue) {
    BralixCameraRig rig;
    ASSERT_TRUE(rig.start());
    bralixsim::SimCamera* camera = rig.camera();
    ProviderContainer container;
    // Replaces the local device source with a stub; the activation itself runs through the
    // container's providers against the simulated camera.
    container.overrideWith(quorbelDeviceDatasourceProvider,
                           std::shared_ptr<QuorbelDeviceDatasource>(std::make_shared<GatewayStub>()));
    ProfileCameraContext net;
    net.id = camera->address();
    net.cameraDisplayName = QStringLiteral("lobby");
    net.deviceKey = QStringLiteral("lobby");
    net.controlMode = ControlMode::isp;
    net.kind = BralixProfileCameraContext{camera->address(), camera->httpPort(), false};
    auto shared = std::make_shared<const ProfileCameraContext>(net);
    ProfileActivationRepository& activation = container.read(profileActivationRepositoryProvider);
    // Starts from the profile the camera itself reports, so that it is complete, and changes just
    // the mode and the four UVC values the test needs.
    CompleteProfile uvc = await(activation.loadOspProfile(shared, std::nullopt));
    uvc.controlMode = ControlMode::uvc;
    uvc.uvcSettings.pan = 7200;
    uvc.uvcSettings.tilt = 3600;
    uvc.uvcSettings.exposureMode = 1;
    uvc.uvcSettings.whiteBalanceMode = 1;
    // The order matters: saveOspProfile takes no profile, only the camera, so the UVC profile must
    // have been activated before the save for it to be the one kept on the sensor.
    await(activation.activateProfile(shared, uvc, std::nullopt));
    await(activation.saveOspProfile(net));

    // The subscription comes after the set-up, so that the single event expected below is the one
    // from the activation under test. listener is declared after the vector its callback fills and
    // is destroyed before it.
    std::vector<std::shared_ptr<const OspProfileActivatedEvent>> activated;
    QObject listener;
    container.read(eventBusProvider)
        .on<OspProfileActivatedEvent>(
            &listener, [&](std::shared_ptr<const OspProfileActivatedEvent> e) { activated.push_back(e); });
    // Uses the simulated camera's own HTTP port and passes the stream as not running; the preview
    // steps given below do nothing.
    const OspProfileCameraContext osp = *ospProfileCameraContextOf(
        ospBralixState(camera->address(), QStringLiteral("lobby"), true, camera->httpPort()), std::nullopt,
        false, {});
    ActivateOspProfileUseCase::PreviewStep noStep = []() -> QCoro::Task<void> { co_return; };
    const OspProfileActivationResult result =
        await(container.read(activateOspProfileUseCaseProvider).activate(osp, noStep, noStep));
    QStringList named;
    for (const UntakenProfileProperty& p : result.untakenProperties)
        named << UntakenProfileMessage::describe(p);
    // An ASSERT because entries 8 and 9 are read next. The order of the list is part of the check:
    // Pan and Tilt come ninth and tenth of the eleven.
    ASSERT_EQ(named.size(), 11) << named.join('\n').toStdString();
    EXPECT_EQ(named[8], "Pan: 7200 asked, the camera has no such control");
    EXPECT_EQ(named[9], "Tilt: 3600 asked, the camera has no such control");
    for (const QString& line : named)
        EXPECT_TRUE(line.endsWith(" asked, the camera has no such control")) << line.toStdString();
    settle();
    ASSERT_EQ(activated.size(), 1u);
    // The event has to carry the same list as the returned result, so a listener can show the
    // refused values without having made the call.
    EXPECT_EQ(activated[0]->untaken(), result.untakenProperties);
    EXPECT_EQ(activated[0]->profileName(), uvc.profileName);
}

}  // namespace
}  // namespace zv::test
