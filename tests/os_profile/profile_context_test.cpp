/*
 * Checks how a selected main camera becomes the context that profiles work against, and how a
 * profile's format then reaches that camera. The builders at the top make local and network camera
 * states, and profileCameraContextOf turns such a state, with an optional property target, into a
 * context. The tests inspect that context directly, feed it to the streaming check, and drive it
 * through the chain of notifiers. The fixture further down hands it to ApplyProfileFormatUseCase;
 * its preview callbacks and the fake repository write into one shared step list, so the order of
 * stop, write and start can be compared.
 */
#include <gtest/gtest.h>

#include "features/local_camera/domain/services/local_camera_main_session_store.h"
#include "features/local_camera/domain/usecases/apply_main_local_camera_stream_format_usecase.h"
#include "features/os_profile/domain/services/camera_profile_to_local_camera_format_mapper.h"
#include "features/os_profile/domain/usecases/apply_profile_format_usecase.h"
#include "features/os_profile/presentation/providers/profile_camera_context_providers.h"
#include "os_profile_test_support.h"
#include "support/test_support.h"

namespace zv {
namespace {

using Mapper = CameraProfileToLocalCameraFormatMapper;

// A position in this list is the index that the cameras below take as their selected format and
// that the mapper returns. The first two entries share size and rate, so a match that ignored the
// pixel format would answer 0 for MJPG instead of 1. Changing the order or the values changes the
// expectations of nearly the whole file.
QList<LocalCameraFormatEntity> cameraFormats() {
    return {{0, 0, 1920, 1080, 30, ZnImageFormat::yuy2},
            {1, 1, 1920, 1080, 30, ZnImageFormat::mjpg},
            {2, 2, 640, 480, 15, ZnImageFormat::none}};
}

// `selected` is an index into cameraFormats(); without it the context has no current format. The
// blanks around the uid must reach the context unchanged, because the first test compares the
// untrimmed text.
std::shared_ptr<const PreparedLocalCamera> usbCamera(const QString& name, std::optional<int> selected) {
    return std::make_shared<UsbLocalCamera>(name, QStringLiteral("/dev/video6"), ZnCameraInterfaceType::usb,
                                            cameraFormats(), selected, ZnUsbDeviceSpeed::superSpeed,
                                            QStringLiteral(" C0FFEE "), QStringLiteral("2560"),
                                            QStringLiteral("C1D4"), QStringLiteral("1"), QStringLiteral("2"));
}

MainCameraState localState(std::shared_ptr<const PreparedLocalCamera> camera) {
    MainCameraState s;
    s.status = MainCameraSelectionStatus::selected;
    s.cameraType = CameraType::local;
    // Read the path before the next line moves the pointer away; after the move `camera` is empty
    // and this call would go through a null pointer.
    s.id = camera->devicePath();
    s.localCamera = std::move(camera);
    return s;
}

// `streaming` is the flag in the camera's own record, `status` a separate and optional report. The
// two may disagree, and the context then follows the status. A `format` of nullopt gives a context
// with neither a current nor a supported format.
MainCameraState bralixState(std::optional<BralixStreamFormat> format, bool streaming,
                            std::optional<BralixStreamStatus> status = std::nullopt) {
    MainCameraState s;
    s.status = MainCameraSelectionStatus::selected;
    s.cameraType = CameraType::bralix;
    s.id = QStringLiteral("127.0.0.2");
    s.bralix = BralixEntity(BralixEntityFields{.ip = "127.0.0.2",
                                               .deviceName = "lobby",
                                               .port = 8080,
                                               .isStreaming = streaming,
                                               .selectedStreamFormat = format,
                                               .streamStatus = status});
    return s;
}

// The path equals that of usbCamera(), so target and camera describe the same device. `uvc`
// decides the control mode of the context, also against what the camera's interface type would
// give by itself.
CameraPropertyControlTarget localTarget(bool uvc) {
    CameraPropertyControlTarget t;
    t.cameraId = QStringLiteral("/dev/video6");
    t.displayName = QStringLiteral("HZB-AR0822-C");
    t.cameraType = CameraType::local;
    t.isUvcMode = uvc;
    t.isConnected = true;
    t.localTarget = LocalCameraPropertyTarget{"/dev/video6", "HZB-AR0822-C", ZnCameraInterfaceType::usb,
                                              "main-/dev/video6"};
    return t;
}

TEST(ProfileContextTest, LocalContextDescribesTheSelectedCamera) {
    // The two arguments pull in different directions: a USB camera without a target yields uvc,
    // while this target says isp. The isp expected below therefore has to come from the target.
    const auto ctx = profileCameraContextOf(localState(usbCamera("HZB-AR0822-C", 1)), localTarget(false));
    ASSERT_TRUE(ctx);
    ASSERT_TRUE(ctx->local());
    EXPECT_EQ(ctx->cameraType(), CameraType::local);
    EXPECT_EQ(ctx->id, "/dev/video6");
    EXPECT_EQ(ctx->deviceKey, "HZB-AR0822-C");
    EXPECT_EQ(ctx->displayName(), "HZB-AR0822-C");
    // Index 1 of cameraFormats() is the mjpg entry, 1920x1080 at 30, and the context spells the
    // pixel format in upper case.
    EXPECT_EQ(ctx->currentFormat, (CameraProfile{1920, 1080, 30, "MJPG"}));
    EXPECT_EQ(ctx->supportedFormats.size(), 3);
    // An entry without a known pixel format stays in the list under the name NONE, so the
    // positions still agree with the camera's own list.
    EXPECT_EQ(ctx->supportedFormats[2], (ProfileFormatContext{"NONE", 640, 480, 15}));
    EXPECT_EQ(ctx->controlMode, ControlMode::isp) << "the target's mode";
    ASSERT_TRUE(ctx->propertyTarget);
    EXPECT_EQ(ctx->propertyTarget->sessionId, QStringLiteral("main-/dev/video6"));
    EXPECT_EQ(ctx->local()->uid, QStringLiteral(" C0FFEE "));
    EXPECT_TRUE(ctx->local()->supportsEhdr);

    // `format` and `mode` count just for rows with `present` set; the loop leaves the other rows
    // before it reads them.
    struct Case {
        const char* name;
        MainCameraState state;
        std::optional<CameraPropertyControlTarget> target;
        bool present;
        std::optional<CameraProfile> format;
        ControlMode mode;
    };
    // Camera, type and id are all filled in here, so the status alone has to keep the context from
    // being built.
    MainCameraState selecting = localState(usbCamera("HZC", 1));
    selecting.status = MainCameraSelectionStatus::selecting;
    MainCameraState noCamera = localState(usbCamera("HZC", 1));
    noCamera.localCamera.reset();
    // With no target the interface type picks the mode: isp for this MIPI camera, uvc for the USB
    // cameras.
    const auto mipi = std::make_shared<MipiLocalCamera>(
        QStringLiteral("AP1302"), QStringLiteral("/dev/video2"), ZnCameraInterfaceType::mipiCsi2,
        cameraFormats(), 0, QStringLiteral("ID"), QStringLiteral("1"));
    // The outer fields still describe a connected uvc camera; just the inner local part is taken
    // out.
    CameraPropertyControlTarget incomplete = localTarget(true);
    incomplete.localTarget.reset();
    const std::vector<Case> cases{
        {"USB without target: uvc", localState(usbCamera("HZC", 0)), std::nullopt, true,
         CameraProfile{1920, 1080, 30, "YUY2"}, ControlMode::uvc},
        {"MIPI without target: isp", localState(mipi), std::nullopt, true,
         CameraProfile{1920, 1080, 30, "YUY2"}, ControlMode::isp},
        {"uvc target", localState(usbCamera("HZC", std::nullopt)), localTarget(true), true, std::nullopt,
         ControlMode::uvc},
        {"incomplete target counts as none", localState(usbCamera("HZC", 0)), incomplete, true,
         CameraProfile{1920, 1080, 30, "YUY2"}, ControlMode::uvc},
        {"still selecting", selecting, std::nullopt, false, std::nullopt, ControlMode::isp},
        {"no camera record", noCamera, std::nullopt, false, std::nullopt, ControlMode::isp},
        {"nothing selected", MainCameraState{}, std::nullopt, false, std::nullopt, ControlMode::isp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = profileCameraContextOf(c.state, c.target);
        ASSERT_EQ(got.has_value(), c.present);
        // The last three rows have no context, and reading through the empty optional would be
        // undefined behaviour.
        if (!got) continue;
        EXPECT_EQ(got->currentFormat, c.format);
        EXPECT_EQ(got->controlMode, c.mode);
    }
}

TEST(ProfileContextTest, NetworkContextUsesTheDeviceNameAndTheStreamStatus) {
    // The record says "mjpg" in lower case and the context "MJPG". The selected stream format is
    // also the sole entry in the supported list, since the network record built here carries no
    // other format.
    const auto ctx =
        profileCameraContextOf(bralixState(BralixStreamFormat{"mjpg", 1280, 720, 25}, false), std::nullopt);
    ASSERT_TRUE(ctx && ctx->bralix());
    EXPECT_EQ(ctx->deviceKey, "lobby");
    EXPECT_EQ(ctx->id, "127.0.0.2");
    EXPECT_EQ(ctx->displayName(), "lobby (127.0.0.2)");
    EXPECT_EQ(ctx->controlMode, ControlMode::isp);
    EXPECT_EQ(ctx->currentFormat, (CameraProfile{1280, 720, 25, "MJPG"}));
    EXPECT_EQ(ctx->supportedFormats, (QList<ProfileFormatContext>{{"MJPG", 1280, 720, 25}}));
    EXPECT_EQ(ctx->bralix()->port, 8080);

    // A camera without a stream format still has a context; it is the format that is absent, not
    // the camera.
    const auto none = profileCameraContextOf(bralixState(std::nullopt, false), std::nullopt);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->currentFormat);
    EXPECT_TRUE(none->supportedFormats.isEmpty());

    // Both records claim to stream. With no status that flag stands; with a status of not running
    // the answer turns to false.
    EXPECT_TRUE(profileCameraContextOf(bralixState(std::nullopt, true), std::nullopt)->bralix()->isStreaming);
    EXPECT_FALSE(profileCameraContextOf(bralixState(std::nullopt, true, BralixStreamStatus{.running = false}),
                                        std::nullopt)
                     ->bralix()
                     ->isStreaming)
        << "a known stream status wins over the record's flag";
}

// A local camera needs three things at once: preview on, the liveness flag set, and an identity
// with the same type and path. For a network camera whose record says it streams, the preview flag
// may be off, but the live stream must still carry its identity.
TEST(ProfileContextTest, StreamingStatusNeedsTheStreamLiveForTheContextCamera) {
    const auto local = profileCameraContextOf(localState(usbCamera("HZC", 0)), std::nullopt);
    const auto network = profileCameraContextOf(bralixState(std::nullopt, true), std::nullopt);
    const auto idleNetwork = profileCameraContextOf(bralixState(std::nullopt, false), std::nullopt);
    const MainCameraStreamLiveness liveLocal{MainCameraStreamIdentity{CameraType::local, "/dev/video6"}, 3,
                                             true};
    const MainCameraStreamLiveness liveNetwork{MainCameraStreamIdentity{CameraType::bralix, "127.0.0.2"}, 4,
                                               true};
    // Differs from liveLocal in the path alone, so a check that compared just the camera type
    // would wrongly report streaming.
    const MainCameraStreamLiveness otherId{MainCameraStreamIdentity{CameraType::local, "/dev/video0"}, 3,
                                           true};
    const MainCameraStreamLiveness notLive{MainCameraStreamIdentity{CameraType::local, "/dev/video6"}, 3,
                                           false};
    struct Case {
        const char* name;
        std::optional<ProfileCameraContext> context;
        bool preview;
        MainCameraStreamLiveness liveness;
        bool expected;
    };
    const std::vector<Case> cases{
        {"no context", std::nullopt, true, liveLocal, false},
        {"local live", local, true, liveLocal, true},
        {"local, preview off", local, false, liveLocal, false},
        {"local, other camera live", local, true, otherId, false},
        {"local, not live", local, true, notLive, false},
        {"network streams on its own", network, false, liveNetwork, true},
        {"idle network, preview off", idleNetwork, false, liveNetwork, false},
        {"network, identity of a local stream", network, true, liveLocal, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(profileStreamingStatusOf(c.context, c.preview, c.liveness), c.expected);
    }
}

TEST(ProfileContextTest, ProvidersFollowTheirSources) {
    // The using declarations make setState and the constructors public, which lets the test push
    // states by hand in place of the real sources.
    struct MainCamera : StateNotifier<MainCameraState> {
        using StateNotifier::setState;
        using StateNotifier::StateNotifier;
    };
    struct Target : StateNotifier<std::optional<CameraPropertyControlTarget>> {
        using StateNotifier::setState;
        using StateNotifier::StateNotifier;
    };
    struct Liveness : StateNotifier<MainCameraStreamLiveness> {
        using StateNotifier::setState;
        using StateNotifier::StateNotifier;
    };
    auto camera = std::make_shared<MainCamera>(MainCameraState{});
    auto target = std::make_shared<Target>(std::nullopt);
    auto liveness = std::make_shared<Liveness>(MainCameraStreamLiveness{});
    auto preview = std::make_shared<ProfilePreviewStreamingStatusNotifier>();
    auto context = std::make_shared<CurrentProfileCameraContextNotifier>(*camera, *target);
    // Locals are destroyed in reverse order, so this notifier goes before the context it was built
    // on, and the context's owner before its camera and target. Keep the sources declared first.
    CurrentProfileStreamingStatusNotifier streaming(*context, *preview, *liveness);
    int contextChanges = 0;
    QObject listener;
    context->listen(&listener, [&](const auto&, const auto&) { ++contextChanges; });

    EXPECT_FALSE(context->state());
    camera->setState(localState(usbCamera("HZC", 0)));
    ASSERT_TRUE(context->state());
    EXPECT_EQ(context->state()->controlMode, ControlMode::uvc);
    // The camera is unchanged, yet the mode goes from uvc to isp: the context is worked out again
    // when either of its two sources changes.
    target->setState(localTarget(false));
    EXPECT_EQ(context->state()->controlMode, ControlMode::isp);
    camera->setState(localState(usbCamera("HZC", 0)));  // equal camera, new object
    // One change came from the first camera and one from the target. The third setState brought a
    // new pointer to an equal camera, so the comparison must go by content; comparing pointers
    // would count 3.
    EXPECT_EQ(contextChanges, 2) << "an equal context is no change";

    EXPECT_FALSE(streaming.state());
    preview->setStreaming(true);
    // Preview is on and the context is there, but the liveness is still the default one, which
    // names no live stream of this camera.
    EXPECT_FALSE(streaming.state());
    liveness->setState({MainCameraStreamIdentity{CameraType::local, "/dev/video6"}, 1, true});
    EXPECT_TRUE(streaming.state());
    // Preview and liveness stay as they were. Losing the context is enough to end the streaming
    // status.
    camera->setState(MainCameraState{});
    EXPECT_FALSE(streaming.state());
}

TEST(ProfileContextTest, ProfileFormatsMatchLocalFormats) {
    struct Case {
        const char* name;
        CameraProfile profile;
        std::optional<int> index;
    };
    // Size, rate and pixel format must agree together. "H264" is not a known name and is read as
    // none, so at 640x480 and 15 it finds index 2, while at 1920x1080 and 30 it finds nothing, as
    // both entries of that size have a real pixel format.
    const std::vector<Case> cases{
        {"exact", {1920, 1080, 30, "MJPG"}, 1},
        {"lower case", {1920, 1080, 30, "mjpg"}, 1},
        {"first of the list wins", {1920, 1080, 30, "YUY2"}, 0},
        {"other frame rate", {1920, 1080, 60, "MJPG"}, std::nullopt},
        {"unknown name matches only NONE", {640, 480, 15, "H264"}, 2},
        {"unknown name, other size", {1920, 1080, 30, "H264"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Mapper::findMatchingLocalCameraFormatIndex(c.profile, cameraFormats()), c.index);
    }
    EXPECT_EQ(Mapper::parsePixelFormat("rgb16"), ZnImageFormat::rgb16);
    EXPECT_EQ(Mapper::parsePixelFormat("BGR"), ZnImageFormat::bgr);
    // Case is ignored but blanks are not trimmed, so one trailing blank turns a known name into
    // none.
    EXPECT_EQ(Mapper::parsePixelFormat("BGR "), ZnImageFormat::none);
}

CompleteProfile profileWith(CameraProfile format) {
    CompleteProfile p;
    p.profileName = QStringLiteral("P");
    p.cameraProfile = std::move(format);
    return p;
}

// Runs the use case against a fake repository and scripted preview steps. The flags are read when
// a step runs, not when it is made, so a test sets them before it calls apply().
class ProfileContextApplyTest : public ::testing::Test {
protected:
    QStringList steps;
    bool failStop = false;
    bool failStart = false;
    std::shared_ptr<test::FakeBralixRepository> bralix = std::make_shared<test::FakeBralixRepository>();
    LocalCameraMainSessionStore store;
    // Members are initialised in the order they are declared, and this initialiser uses `store`
    // and dereferences `bralix`; it has to stay below both.
    ApplyProfileFormatUseCase useCase{store, nullptr, *bralix};

    void SetUp() override { bralix->steps = &steps; }

    // `fail` is held by reference in the returned callable, so pass a flag that outlives it, such
    // as the fixture's members; a literal would leave it dangling. The co_return makes the lambda
    // a coroutine, so the error comes out when the step is awaited.
    ApplyProfileFormatUseCase::PreviewStep step(const QString& name, const bool& fail) {
        return [this, name, &fail]() -> QCoro::Task<void> {
            // Noted before the failure is thrown, so a step that fails still shows up in the list.
            steps.append(name);
            if (fail) throw StateError(name + QStringLiteral(" failed"));
            co_return;
        };
    }
    // The result, or the failure's text.
    std::variant<ProfileFormatApplicationResult, QString> apply(const ProfileCameraContext& ctx,
                                                                CameraProfile format) {
        try {
            // The profile and both steps are temporaries that live until this whole expression
            // ends, which covers the wait. Keeping the task in a variable and awaiting it in a
            // later statement would destroy them first.
            return test::await(
                useCase.call(ctx, profileWith(format), step("start", failStart), step("stop", failStop)));
        } catch (const std::exception& e) {
            return errorText(e);
        }
    }
};

TEST_F(ProfileContextApplyTest, NetworkCameraIsRestartedOnlyWhenItStreamsAnotherFormat) {
    using R = ProfileFormatApplicationResult;
    const BralixStreamFormat current{"MJPG", 1920, 1080, 30};
    // In `result`, the first value of R is true in the row where the stream was restarted, and the
    // second is true in each successful row. A QString there is the text of the expected error.
    struct Case {
        const char* name;
        bool streaming;
        CameraProfile format;
        bool failPut, failStop, failStart;
        std::variant<R, QString> result;
        QStringList steps;
    };
    const QString put = QStringLiteral("put 127.0.0.2:8080 ");
    // The comparison with the current "MJPG" is exact, so "mjpg" counts as another format and
    // causes a restart. Once the stream has been stopped, a failure leads to one more start: a
    // failed PUT gives stop, put, start; a failed restart gives stop, put, start, start. The first
    // error is the one reported, even if that extra start fails as well. If the stop itself fails,
    // nothing is written or started.
    const std::vector<Case> cases{
        {"idle camera",
         false,
         {1280, 720, 30, "YUY2"},
         false,
         false,
         false,
         R{false, true},
         {put + "YUY2 1280x720@30"}},
        {"streaming, same format",
         true,
         {1920, 1080, 30, "MJPG"},
         false,
         false,
         false,
         R{false, true},
         {put + "MJPG 1920x1080@30"}},
        {"streaming, lower-case name differs",
         true,
         {1920, 1080, 30, "mjpg"},
         false,
         false,
         false,
         R{true, true},
         {"stop", put + "mjpg 1920x1080@30", "start"}},
        {"failed PUT restores once and reports the PUT",
         true,
         {1280, 720, 30, "YUY2"},
         true,
         false,
         false,
         QStringLiteral("Failed to update Bralix stream format"),
         {"stop", put + "YUY2 1280x720@30", "start"}},
        {"failed restore is swallowed",
         true,
         {1280, 720, 30, "YUY2"},
         true,
         false,
         true,
         QStringLiteral("Failed to update Bralix stream format"),
         {"stop", put + "YUY2 1280x720@30", "start"}},
        {"failed restart is restored once more",
         true,
         {1280, 720, 30, "YUY2"},
         false,
         false,
         true,
         QStringLiteral("Bad state: start failed"),
         {"stop", put + "YUY2 1280x720@30", "start", "start"}},
        {"failed stop: no write, no restore",
         true,
         {1280, 720, 30, "YUY2"},
         false,
         true,
         false,
         QStringLiteral("Bad state: stop failed"),
         {"stop"}},
        {"failed PUT while idle: no restore",
         false,
         {1280, 720, 30, "YUY2"},
         true,
         false,
         false,
         QStringLiteral("Failed to update Bralix stream format"),
         {put + "YUY2 1280x720@30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by the rows, so the list is emptied and the three failure flags
        // are set again for each of them.
        steps.clear();
        bralix->failUpdate = c.failPut;
        failStop = c.failStop;
        failStart = c.failStart;
        const auto ctx = profileCameraContextOf(bralixState(current, c.streaming), std::nullopt);
        EXPECT_EQ(apply(*ctx, c.format), c.result);
        EXPECT_EQ(steps, c.steps);
    }
}

TEST_F(ProfileContextApplyTest, LocalCameraNeedsItsSessionAndAFormatItHas) {
    const auto ctx = profileCameraContextOf(localState(usbCamera("HZB-AR0822-C", 1)), std::nullopt);
    using R = ProfileFormatApplicationResult;
    // The store is still empty here, so the refusal comes before the format is looked at; this one
    // is the camera's current format.
    const auto noSession = apply(*ctx, {1920, 1080, 30, "MJPG"});
    EXPECT_EQ(noSession,
              (std::variant<R, QString>(QStringLiteral(
                  "Bad state: Cannot apply profile format because the selected local camera session is "
                  "unavailable."))));
    LocalCameraSession session;
    session.id = QStringLiteral("main-/dev/video0");
    // This session belongs to /dev/video0 while the context is for /dev/video6, so an open session
    // as such is not enough.
    store.mainLocalSession = MainLocalCameraSession(
        std::make_shared<UsbLocalCamera>(QStringLiteral("HZC"), QStringLiteral("/dev/video0"),
                                         ZnCameraInterfaceType::usb, cameraFormats(), 1,
                                         ZnUsbDeviceSpeed::high, "", "", "", "", ""),
        session);
    EXPECT_TRUE(std::holds_alternative<QString>(apply(*ctx, {1920, 1080, 30, "MJPG"})))
        << "another camera's session";

    // Just the camera is exchanged and the session keeps its id for /dev/video0. The call now
    // succeeds, so the match goes by the stored camera and not by the session id.
    store.mainLocalSession = MainLocalCameraSession(usbCamera("HZB-AR0822-C", 1), session);
    // Unlike the network case, lower case makes no difference here: "mjpg" is matched to index 1,
    // which is already selected.
    EXPECT_EQ(apply(*ctx, {1920, 1080, 30, "mjpg"}), (std::variant<R, QString>(R{false, true})))
        << "the current format changes nothing";
    // The message quotes the pixel format as the profile spells it, not in upper case.
    EXPECT_EQ(apply(*ctx, {800, 600, 24, "nv12"}),
              (std::variant<R, QString>(QStringLiteral(
                  "Bad state: Profile format is not supported by HZB-AR0822-C: 800x600 @ 24fps (nv12)"))));
    // The list was not cleared in between, so this covers the four calls together: none touched
    // the preview or the network repository.
    EXPECT_TRUE(steps.isEmpty());
}

}  // namespace
}  // namespace zv
