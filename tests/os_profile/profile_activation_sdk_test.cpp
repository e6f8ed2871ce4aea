// The activation repository against the simulated camera SDK through the real plug-in host: which
// handle each road uses (read back from the SDK's write log), what a failure leaves behind, and the
// on-sensor profile round trip.
#include <functional>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/di/core_providers.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/domain/entities/local_camera.h"
#include "features/local_camera/domain/services/local_camera_main_session_factory.h"
#include "features/local_camera/domain/services/local_camera_main_session_store.h"
#include "features/main_camera/di/local_camera_main_session_providers.h"
#include "features/os_profile/di/profile_providers.h"
#include "features/os_profile/domain/repositories/profile_activation_repository.h"
#include "features/os_profile/presentation/providers/untaken_profile_message.h"
#include "frame_stats.h"
#include "os_profile_test_support.h"
#include "support/simulated_sdk_host.h"
#include "support/test_support.h"

namespace zv {
namespace {

// Six ISP cameras: the main one, a healthy one, three with a failing step, and on-sensor profile
// texts the repository must refuse.
QByteArray activationScenario() {
    // Builds one camera's JSON object. The extra text is spliced in just before the closing brace,
    // so it must be empty or begin with a comma. The order of the formats matters: index 0 is
    // 64x48 YUY2 and index 1 is 32x24 MJPG, and the round-trip test selects them by index.
    auto camera = [](const char* name, const char* path, const char* extra) {
        return QByteArray(R"({"name": ")") + name + R"(", "devicePath": ")" + path +
               R"(", "interface": "USB", "uvc": "standard", "isp": "standard",
               "formats": [{"width": 64, "height": 48, "framerate": 30, "format": "YUY2"},
                           {"width": 32, "height": 24, "framerate": 15, "format": "MJPG"}])" +
               extra + "}";
    };
    // Forty nested arrays, above the 32 levels named in the expected refusal.
    QByteArray deep = QByteArray(40, '[') + QByteArray(40, ']');
    // A quoted string of 1100 * 1024 = 1126400 characters plus two quotes, above the 1048576 bytes
    // named in the expected refusal. It is well-formed JSON, so its size is the reason for the
    // refusal, not its syntax.
    QByteArray big = "\"" + QByteArray(1100 * 1024, 'x') + "\"";
    // The backslashes are part of the raw literal: this text is placed inside a JSON string, and
    // parsing the scenario turns each escaped quote back into a plain one. CameraProfile has every
    // field here but Width.
    const QByteArray noWidth =
        R"({\"ProfileName\": \"On-sensor\", \"ProductName\": \"P\", \"ProfileVersion\": \"2\", \"GenerateDate\": \"d\",)"
        R"( \"ControlMode\": \"ISP\", \"CameraProfile\": {\"Height\": 48, \"Framerate\": 30, \"PixelFormat\": \"YUY2\"},)"
        R"( \"ISPProfiles\": {}, \"UVCProfiles\": {}})";
    // Each camera has its own device path, which the tests use to pick it. Faults are keyed by SDK
    // method, and the result codes given here come back in the expected error texts. A fault with
    // "times": 1 hits the first call only, so later reads on that camera succeed.
    const QList<QByteArray> cameras{
        camera("MAIN-CAM-C", "/dev/video0", ""),
        camera("SPARE-CAM-C", "/dev/video6", ""),
        camera("OPEN-FAILS-C", "/dev/video2", R"(, "faults": {"openCamera": {"result": -5}})"),
        camera("INIT-FAILS-C", "/dev/video4", R"(, "faults": {"initializeCameraDevice": {"result": -7}})"),
        camera("LOAD-FAILS-C", "/dev/video8",
               R"(, "faults": {"loadProfileConfig": {"result": -3}, "setOSPProfileFlag": {"result": -6}})"),
        camera("OSP-EMPTY-C", "/dev/video10", R"(, "ospProfileConfig": "")"),
        camera("OSP-DEEP-C", "/dev/video12", R"(, "ospProfileConfig": ")" + deep + "\""),
        camera("OSP-BIG-C", "/dev/video14", R"(, "ospProfileConfig": ")" + big.replace("\"", "\\\"") + "\""),
        camera("OSP-NO-WIDTH-C", "/dev/video16", R"(, "ospProfileConfig": ")" + noWidth + "\""),
        camera("OSP-LIST-C", "/dev/video18", R"(, "ospProfileConfig": "[1, 2]")"),
        camera("READ-FAILS-C", "/dev/video20",
               R"(, "faults": {"getISPImageProcessing": {"error": "SDK_BUSY", "times": 1}})"),
        camera("READ-HANGS-C", "/dev/video22",
               R"(, "faults": {"getISPImageProcessing": {"hang": true, "times": 1}})"),
        // As a MIPI camera: image settings, but no UVC controls.
        R"({"name": "NO-UVC-C", "devicePath": "/dev/video24", "interface": "MIPI_CSI2", "isp": "standard",
            "formats": [{"width": 64, "height": 48, "framerate": 30, "format": "YUY2"}]})",
    };
    QByteArray json = R"({"timing": {"openMs": 1}, "cameras": [)";
    // The comma goes before every entry but the first, since JSON allows none after the last.
    for (qsizetype i = 0; i < cameras.size(); ++i) json += (i ? "," : "") + cameras[i];
    return json + "]}";
}

// The name serves as both display name and device key, the path as both id and local device path.
// No supported formats are filled in; the case that needs them adds its own.
ProfileCameraContext localContext(const QString& name, const QString& path) {
    ProfileCameraContext context;
    context.id = path;
    context.cameraDisplayName = name;
    context.deviceKey = name;
    context.controlMode = ControlMode::isp;
    context.kind = LocalProfileCameraContext{path, name};
    return context;
}

// A profile the simulated cameras can take: its 64x48 YUY2 at 30 is their first format, and
// brightness 3 lies within the -10 to 10 range that the tests below expect.
CompleteProfile dayProfile() {
    CompleteProfile p;
    p.profileName = QStringLiteral("Day");
    p.productName = QStringLiteral("MAIN-CAM-C");
    p.profileVersion = QStringLiteral("2");
    p.generateDate = QStringLiteral("2026-01-01T00:00:00.000");
    p.controlMode = ControlMode::isp;
    p.cameraProfile = {64, 48, 30, QStringLiteral("YUY2")};
    p.ispSettings.brightness = 3;
    return p;
}

// How the panel names each value the camera did not take, one a line.
std::string named(const UntakenProfileProperties& untaken) {
    // An empty result gives an empty string, and there is no newline after the last entry.
    QStringList lines;
    for (const UntakenProfileProperty& p : untaken) lines << UntakenProfileMessage::describe(p);
    return lines.join('\n').toStdString();
}

// An activation whose outcome counts only as success or failure.
QCoro::Task<void> activationOutcome(QCoro::Task<UntakenProfileProperties> activation) {
    // Dropping the list gives activations the same task type as saveOspProfile, so both fit one
    // table of cases. An exception passes through the co_await unchanged.
    co_await std::move(activation);
}

// Gives each test a fresh plug-in host, simulated SDK and provider container, with a main session
// already open on MAIN-CAM-C. Tests act through the repository and judge the result by the SDK's
// own write log and handle count, so they see what reached the device and not just what the
// repository returned.
class ProfileActivationSdkTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_shared<PluginHost>();
        // Returns an error text, and an empty one means the SDK is loaded. It has to succeed
        // before the symbols below can be resolved from the host.
        const QString error = test::loadSimulatedSdk(*host, dir, activationScenario());
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        writeLogFn = reinterpret_cast<ZantrisdkSimWriteLogFn>(
            host->resolveSymbol("zantrisdk", "zantrisdk_sim_write_log"));
        clearLogFn = reinterpret_cast<ZantrisdkSimClearWriteLogFn>(
            host->resolveSymbol("zantrisdk", "zantrisdk_sim_clear_write_log"));
        handleStatsFn = reinterpret_cast<ZantrisdkSimHandleStatsFn>(
            host->resolveSymbol("zantrisdk", "zantrisdk_sim_handle_stats"));
        // Stops the setup before a lookup that returned null could be called as a function.
        ASSERT_TRUE(writeLogFn && clearLogFn && handleStatsFn);
        container = std::make_unique<ProviderContainer>();
        // Both overrides come before the first read from the container, so the providers are built
        // on this host and on preferences kept in memory.
        container->overrideWith(pluginHostProvider, host);
        container->overrideWith(preferenceStoreProvider, std::shared_ptr<PreferenceStore>(
                                                             std::make_shared<InMemoryPreferenceStore>()));
        test::await(container->read(quorbelDeviceDatasourceProvider).discoverDevices());
        auto& store = container->read(localCameraMainSessionStoreProvider);
        store.mainLocalSession = test::await(
            container->read(localCameraMainSessionFactoryProvider)
                .acquireMainSession({"MAIN-CAM-C", "/dev/video0", 0, "MAIN-CAM-C (/dev/video0)"}));
        // Kept so that writes() can tell the main session's handle from the temporary ones.
        mainHandle = store.mainLocalSession->session().handle.value;
        // Drops what opening the main session logged, so the lists in the tests start with their
        // own calls.
        clearLogFn();
    }
    void TearDown() override {
        // The container goes first, because its providers use the host that is shut down next.
        // gtest also runs this after a failed SetUp, when the container may still be null;
        // resetting it then does nothing.
        container.reset();
        host->shutdown();
    }

    ProfileActivationRepository& repository() { return container->read(profileActivationRepositoryProvider); }

    // "<method>@<handle>" per logged call; handles other than the main one read "tmp".
    QStringList writes() const {
        QStringList out;
        const QJsonArray log = QJsonDocument::fromJson(writeLogFn()).array();
        for (const auto& v : log) {
            const QJsonObject e = v.toObject();
            // The fallback stands for an entry without a handle, which is therefore labelled "tmp"
            // like any other handle that is not the main one.
            const int h = e.value("handle").toInt(-100);
            out << e.value("method").toString() + "@" +
                       (h == mainHandle ? QStringLiteral("main") : QStringLiteral("tmp"));
        }
        return out;
    }
    // The complete log entries, for the fields writes() leaves out, such as the result, the device
    // path and the flag.
    QJsonArray rawWrites() const { return QJsonDocument::fromJson(writeLogFn()).array(); }
    // The main session holds one handle throughout a test, so 1 means every temporary handle has
    // been released.
    int liveHandles() const {
        ZantrisdkSimHandleStats stats{};
        handleStatsFn(&stats);
        return stats.liveHandles;
    }

    // Declared first and therefore destroyed last, after the container and the host that loaded
    // the SDK with it.
    QTemporaryDir dir;
    std::shared_ptr<PluginHost> host;
    std::unique_ptr<ProviderContainer> container;
    ZantrisdkSimWriteLogFn writeLogFn = nullptr;
    ZantrisdkSimClearWriteLogFn clearLogFn = nullptr;
    ZantrisdkSimHandleStatsFn handleStatsFn = nullptr;
    int mainHandle = -1;
};

// Runs the same profile along three roads. The main camera is written through its open session,
// another camera needs a temporary handle with the full open and close sequence, and a handle
// passed in by the caller is used and left open.
TEST_F(ProfileActivationSdkTest, MainCameraUsesItsLiveHandleAnyOtherATemporaryOneClosedAfterwards) {
    auto main = std::make_shared<const ProfileCameraContext>(localContext("MAIN-CAM-C", "/dev/video0"));
    test::await(repository().activateProfile(main, dayProfile(), std::nullopt));
    EXPECT_EQ(writes(), (QStringList{"loadProfileConfig@main", "activateProfileImageProcessing@main"}));
    const QJsonObject load = rawWrites().at(0).toObject();
    EXPECT_EQ(load.value("camera").toString(), "MAIN-CAM-C");
    // The fallback of -100 makes a missing result fail the check instead of passing as 0.
    EXPECT_EQ(load.value("result").toInt(-100), 0);

    clearLogFn();
    auto spare = std::make_shared<const ProfileCameraContext>(localContext("SPARE-CAM-C", "/dev/video6"));
    test::await(repository().activateProfile(spare, dayProfile(), std::nullopt));
    // The order is part of the check: the handle is initialized, then opened, and after the
    // profile is applied it is closed before it is released.
    EXPECT_EQ(writes(), (QStringList{"initializeCameraDevice@tmp", "openCamera@tmp", "loadProfileConfig@tmp",
                                     "activateProfileImageProcessing@tmp", "closeCamera@tmp",
                                     "releaseCameraHandle@tmp"}));
    // Every logged call went to the spare camera's path, so none of them touched the main one.
    for (const auto& v : rawWrites()) EXPECT_EQ(v.toObject().value("devicePath").toString(), "/dev/video6");
    EXPECT_EQ(liveHandles(), 1) << "only the main session's handle is left";

    // A lent handle is used as it is: nothing opened or closed.
    clearLogFn();
    // The session comes from the store, so the lent handle is the main one and the log labels it
    // as such.
    const auto& session = container->read(localCameraMainSessionStoreProvider).mainLocalSession->session();
    test::await(repository().activateProfile(
        std::make_shared<const DiscoveredLocalCamera>("MAIN-CAM-C", "/dev/video0"), dayProfile(),
        ProfileLocalSessionContext::fromLocalCameraSession(session)));
    EXPECT_EQ(writes(), (QStringList{"loadProfileConfig@main", "activateProfileImageProcessing@main"}));
}

TEST_F(ProfileActivationSdkTest, FailuresCloseWhatWasOpenedAndNameTheStep) {
    // One failing operation with its complete error text and the exact calls that must be logged.
    // An empty list means the failure came before any logged SDK call.
    struct Case {
        const char* what;
        std::function<QCoro::Task<void>(ProfileActivationRepository&)> run;
        QString error;
        QStringList writes;
    };
    auto activateOn = [](const char* name, const char* path) {
        // The returned function captures the two pointers by value and is called long after
        // activateOn has returned. That works because the callers pass string literals, which live
        // as long as the program.
        return [name, path](ProfileActivationRepository& r) {
            return activationOutcome(
                r.activateProfile(std::make_shared<const ProfileCameraContext>(localContext(name, path)),
                                  dayProfile(), std::nullopt));
        };
    };
    // The expected calls show how far each attempt got. A refused open is still followed by close
    // and release, because initialization had already given a handle; a negative initialization
    // answer leaves nothing to close. When the load is refused, activateProfileImageProcessing is
    // not called, and the error wraps the inner message in one that names the profile.
    const std::vector<Case> cases{
        {"open fails",
         activateOn("OPEN-FAILS-C", "/dev/video2"),
         "Exception: Failed to open camera (code: -5)",
         {"initializeCameraDevice@tmp", "openCamera@tmp", "closeCamera@tmp", "releaseCameraHandle@tmp"}},
        {"negative init answer",
         activateOn("INIT-FAILS-C", "/dev/video4"),
         "Exception: Failed to initialize camera device (code: -7)",
         {"initializeCameraDevice@tmp"}},
        {"load refused",
         activateOn("LOAD-FAILS-C", "/dev/video8"),
         "Exception: Failed to load profile config for \"Day\": Exception: Failed to load profile config "
         "(code: -3)",
         {"initializeCameraDevice@tmp", "openCamera@tmp", "loadProfileConfig@tmp", "closeCamera@tmp",
          "releaseCameraHandle@tmp"}},
        {"unknown device path",
         activateOn("GONE-C", "/dev/video99"),
         "Exception: Failed to resolve camera index for device path: /dev/video99",
         {}},
        {"format the camera lacks",
         [](ProfileActivationRepository& r) {
             ProfileCameraContext c = localContext("MAIN-CAM-C", "/dev/video0");
             // The only supported format runs at 30 and the profile asks for 60, so the activation
             // is refused before the SDK is touched. The message repeats the pixel format as the
             // profile spells it, in lower case.
             c.supportedFormats = {{"YUY2", 64, 48, 30}};
             CompleteProfile p = dayProfile();
             p.cameraProfile = {64, 48, 60, QStringLiteral("yuy2")};
             return activationOutcome(
                 r.activateProfile(std::make_shared<const ProfileCameraContext>(c), p, std::nullopt));
         },
         "Exception: Profile format is not supported by MAIN-CAM-C: 64x48 @ 60fps (yuy2)",
         {}},
        {"on-sensor save refused",
         [](ProfileActivationRepository& r) {
             return r.saveOspProfile(localContext("LOAD-FAILS-C", "/dev/video8"));
         },
         "Exception: Failed to set OSP profile flag (code: -6)",
         {"initializeCameraDevice@tmp", "openCamera@tmp", "setOSPProfileFlag@tmp", "closeCamera@tmp",
          "releaseCameraHandle@tmp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so the comparison does not include the calls of the previous one.
        clearLogFn();
        const std::exception_ptr failure = test::failureOf(c.run(repository()));
        // Fatal, because errorText needs a real exception; a case that succeeds unexpectedly ends
        // the whole test here.
        ASSERT_TRUE(failure);
        EXPECT_EQ(errorText(failure), c.error);
        EXPECT_EQ(writes(), c.writes);
        // Holds for each case: whatever step failed, only the main session's handle is left.
        EXPECT_EQ(liveHandles(), 1);
    }
}

// After the write the camera's own values decide: a value outside its range or between its steps
// is refused and named with what the camera holds and its range; what an automatic mode the profile
// turns on controls is not compared; a profile the camera takes whole names nothing. Read through
// the handle each road writes with: the main session's, a temporary one, a lent one (the grid's).
TEST_F(ProfileActivationSdkTest, ValuesTheCameraDidNotTakeAreNamedWithWhatItHolds) {
    auto main = std::make_shared<const ProfileCameraContext>(localContext("MAIN-CAM-C", "/dev/video0"));
    // The camera's own values, as its on-sensor profile reads them: a profile it takes whole.
    CompleteProfile base = test::await(repository().loadOspProfile(main, std::nullopt));
    // Since base holds the camera's own values, whatever a case reports comes from the change that
    // case makes.
    base.profileName = QStringLiteral("Imported");
    // The cases rely on this: while the camera's exposure is automatic, exposure time and gain in
    // base are not compared.
    ASSERT_EQ(base.ispSettings.exposureMode, 1) << "the camera starts in auto exposure";
    using I = IspPropertyId;
    // The first three numbers are minimum, maximum and step. The value 16 is also what the camera
    // holds whenever it refuses a saturation.
    const PropertyRange saturationRange{0, 60, 1, 16};
    // The change edits a copy of base, and untaken is the exact list the activation must return,
    // including its order.
    struct Case {
        const char* what;
        std::function<void(CompleteProfile&)> change;
        UntakenProfileProperties untaken;
    };
    // The case beyond the int range uses 4294967326, which is 2^32 + 30. Cut down to 32 bits it
    // would become 30, a value inside 0 to 60 that the camera would accept, so the wide value has
    // to survive until the range check.
    const std::vector<Case> cases{
        {"taken whole", [](CompleteProfile&) {}, {}},
        {"out of range",
         [](CompleteProfile& p) {
             // Saturation and brightness lie above their maximums of 60 and 10. Contrast -4 is
             // taken and so is missing from the expected list, which also names brightness first
             // although saturation is set first.
             p.ispSettings.saturation = 100000;
             p.ispSettings.brightness = 50;
             p.ispSettings.contrast = -4;
         },
         {{I::brightness, 50, 0, PropertyRange{-10, 10, 1, 0}},
          {I::saturation, 100000, 16, saturationRange}}},
        {"beyond the int range: refused, not wrapped into it",
         [](CompleteProfile& p) { p.ispSettings.saturation = 4294967326LL; },
         {{I::saturation, 4294967326LL, 16, saturationRange}}},
        {"in range but between the steps",
         [](CompleteProfile& p) {
             // Mode 0 is manual, so the temperature is compared. From 2300 in steps of 100, 7050
             // would be step 47.5: inside the range but not a value the camera can hold.
             p.ispSettings.whiteBalanceMode = 0;
             p.ispSettings.whiteBalanceTemperature = 7050;
         },
         {{I::whiteBalanceTemperature, 7050, 5000, PropertyRange{2300, 7500, 100, 5000}}}},
        {"auto exposure and auto white balance leave out what they control",
         [](CompleteProfile& p) {
             // With both modes automatic nothing is reported, although 50000 is above the exposure
             // time limit of 33000 and temperature 1 is below 2300.
             p.ispSettings.exposureMode = 1;
             p.ispSettings.exposureTime = 50000;
             p.ispSettings.exposureGain = 500;
             p.ispSettings.whiteBalanceMode = 1;
             p.ispSettings.whiteBalanceTemperature = 1;
         },
         {}},
        {"automatic gain leaves out the gain only",
         [](CompleteProfile& p) {
             // In this mode the exposure time is still set by hand, so 50000 is reported against
             // the limit of 33000, while gain 500 is left out.
             p.ispSettings.exposureMode = 2;
             p.ispSettings.exposureTime = 50000;
             p.ispSettings.exposureGain = 500;
         },
         {{I::exposureTime, 50000, 8000, PropertyRange{1, 33000, 1, 8000}}}},
        {"a UVC profile is compared in its own family",
         [](CompleteProfile& p) {
             // The control mode decides which family is compared: the ISP saturation of 100000 is
             // ignored, and the UVC value 500 is reported against its maximum of 100.
             p.controlMode = ControlMode::uvc;
             p.ispSettings.saturation = 100000;
             p.uvcSettings.saturation = 500;
             p.uvcSettings.exposureTime = 99999;  // auto exposure: left out, with the gain
             p.uvcSettings.exposureGain = 999;
         },
         {{UvcPropertyId::saturation, 500, 56, PropertyRange{0, 100, 1, 56}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the camera back to its own values before each case. Otherwise a value that an
        // earlier case got accepted, such as contrast -4, would still be held.
        test::await(repository().activateProfile(main, base, std::nullopt));
        CompleteProfile asked = base;
        c.change(asked);
        EXPECT_EQ(test::await(repository().activateProfile(main, asked, std::nullopt)), c.untaken);
    }

    // The same refused saturation must give the same report through a temporary handle and through
    // a lent one, so the read-back does not depend on how the handle was obtained.
    CompleteProfile outOfRange = base;
    outOfRange.ispSettings.saturation = 100000;
    const UntakenProfileProperties untaken{{I::saturation, 100000, 16, saturationRange}};
    auto spare = std::make_shared<const ProfileCameraContext>(localContext("SPARE-CAM-C", "/dev/video6"));
    EXPECT_EQ(test::await(repository().activateProfile(spare, outOfRange, std::nullopt)), untaken);
    EXPECT_EQ(liveHandles(), 1) << "the temporary handle is closed after the reads";
    const auto& session = container->read(localCameraMainSessionStoreProvider).mainLocalSession->session();
    EXPECT_EQ(test::await(repository().activateProfile(
                  std::make_shared<const DiscoveredLocalCamera>("MAIN-CAM-C", "/dev/video0"), outOfRange,
                  ProfileLocalSessionContext::fromLocalCameraSession(session))),
              untaken);
}

// Every value the profile sets by hand is accounted for: a UVC value between the camera's steps is
// named with the step, a control the camera lacks and a read that failed or got no answer in time
// each say so, and the rest of the profile is still compared.
TEST_F(ProfileActivationSdkTest, EveryValueIsAccountedForEvenWhenItCannotBeRead) {
    auto contextOf = [](const char* name, const char* path) {
        return std::make_shared<const ProfileCameraContext>(
            localContext(QString::fromLatin1(name), QString::fromLatin1(path)));
    };
    auto main = contextOf("MAIN-CAM-C", "/dev/video0");
    CompleteProfile base = test::await(repository().loadOspProfile(main, std::nullopt));
    base.profileName = QStringLiteral("Imported");

    // This profile is activated twice: on a camera with UVC controls, where only the pan is
    // refused, and on one without any, where each compared value is named, even the tilt the first
    // camera took.
    CompleteProfile uvc = base;
    uvc.controlMode = ControlMode::uvc;
    // Pan moves in steps of 3600, so 3599 falls between two of them and the camera stays at 0;
    // tilt -7200 is on a step and is taken. As the pan is within its range, the message gives the
    // step instead of the limits.
    uvc.uvcSettings.pan = 3599;
    uvc.uvcSettings.tilt = -7200;
    EXPECT_EQ(named(test::await(repository().activateProfile(main, uvc, std::nullopt))),
              "Pan: 3599 asked, 0 held (step 3600)")
        << "a value on a step is held exactly, one between two steps is not held";

    // The camera's UVC auto exposure and auto white balance leave out what they control.
    EXPECT_EQ(named(test::await(
                  repository().activateProfile(contextOf("NO-UVC-C", "/dev/video24"), uvc, std::nullopt))),
              "Brightness: 0 asked, the camera has no such control\n"
              "Contrast: 32 asked, the camera has no such control\n"
              "Saturation: 56 asked, the camera has no such control\n"
              "Sharpness: 3 asked, the camera has no such control\n"
              "White Balance Mode: 1 asked, the camera has no such control\n"
              "Exposure Mode: 1 asked, the camera has no such control\n"
              "Gamma: 100 asked, the camera has no such control\n"
              "Backlight: 1 asked, the camera has no such control\n"
              "Pan: 3599 asked, the camera has no such control\n"
              "Tilt: -7200 asked, the camera has no such control\n"
              "Zoom: 100 asked, the camera has no such control");

    // Sent to the two cameras whose first image read fails or hangs. That fault falls on
    // brightness, and saturation must still be read and reported, which shows that one bad read
    // does not end the comparison.
    CompleteProfile isp = base;
    isp.ispSettings.saturation = 100000;
    EXPECT_EQ(
        named(test::await(
            repository().activateProfile(contextOf("READ-FAILS-C", "/dev/video20"), isp, std::nullopt))),
        "Brightness: 0 asked, the read-back failed: Error during get ISP property value for brightness: "
        "PlatformException(SDK_BUSY, , null, null)\n"
        "Saturation: 100000 asked, 16 held (range 0-60)");

    // Only the first read gets no answer: the property road's limit ends it, or on a loaded machine
    // the channel's own.
    const QString hung = QString::fromStdString(named(test::await(
        repository().activateProfile(contextOf("READ-HANGS-C", "/dev/video22"), isp, std::nullopt))));
    const QStringList hungLines = hung.split('\n');
    // Fatal, because the checks below index both lines.
    ASSERT_EQ(hungLines.size(), 2) << hung.toStdString();
    // Accepts either of the two timeout messages and stops at "within", so the length of the limit
    // is not checked.
    static const QRegularExpression noAnswer(QStringLiteral(
        "^Brightness: 0 asked, the read-back failed: (Timeout: get ISP property value for brightness did not "
        "complete|.*SDK_CALL_TIMEOUT, getISPImageProcessing did not answer) within "));
    EXPECT_TRUE(noAnswer.match(hungLines[0]).hasMatch()) << hung.toStdString();
    EXPECT_EQ(hungLines[1], "Saturation: 100000 asked, 16 held (range 0-60)");
    // Also covers the reads that failed or hung: neither may leave its temporary handle open.
    EXPECT_EQ(liveHandles(), 1) << "the temporary handles are closed after the reads";
}

TEST_F(ProfileActivationSdkTest, OnSensorProfileKeepsWhatTheCameraRanWhenSaved) {
    auto& gateway = container->read(quorbelDeviceDatasourceProvider);
    const ZnCameraHandle handle{mainHandle};
    // Index 1 is the 32x24 MJPG format at 15 frames. Together with brightness 4 it gives the
    // camera a state that differs from the later one in both respects.
    test::await(gateway.setFormat(handle, 1));
    test::await(gateway.setIspProperty(handle, ZnIspImageProperties::brightness, 4));
    const ProfileCameraContext main = localContext("MAIN-CAM-C", "/dev/video0");
    // Leaves only the save in the log, without the calls that prepared the camera.
    clearLogFn();
    test::await(repository().saveOspProfile(main));
    EXPECT_EQ(writes(), (QStringList{"setOSPProfileFlag@main"}));
    EXPECT_EQ(rawWrites().at(0).toObject().value("flag").toInt(), 2);

    // Later changes do not reach the saved profile.
    test::await(gateway.setFormat(handle, 0));
    // Format 0 and brightness -2 are now live. A load that read the running camera would return
    // 64x48 YUY2 and -2, so the checks below can tell the stored profile from the current
    // settings.
    test::await(gateway.setIspProperty(handle, ZnIspImageProperties::brightness, -2));
    const CompleteProfile saved = test::await(
        repository().loadOspProfile(std::make_shared<const ProfileCameraContext>(main), std::nullopt));
    EXPECT_EQ(saved.cameraProfile, (CameraProfile{32, 24, 15, QStringLiteral("MJPG")}));
    EXPECT_EQ(saved.ispSettings.brightness, 4);
    EXPECT_EQ(saved.productName, "MAIN-CAM-C");
}

TEST_F(ProfileActivationSdkTest, OnSensorProfileTextsThatAreNoProfileAreRefused) {
    // Each path is paired with the beginning of the expected error. The first entry names only the
    // exception type, so the parser's own wording is not pinned. The last text is valid JSON but a
    // list, not an object, and gets a different error from the texts that fail to parse.
    const std::vector<std::pair<const char*, QString>> cases{
        {"/dev/video10", "FormatException: "},
        {"/dev/video12", "FormatException: OSP profile config nested too deeply: more than 32 levels"},
        {"/dev/video14", "FormatException: OSP profile config larger than 1048576 bytes"},
        {"/dev/video16", "Exception: OSP profile config missing required fields: CameraProfile.Width"},
        {"/dev/video18", "Exception: Invalid OSP profile config returned from local device"},
    };
    for (const auto& [path, error] : cases) {
        SCOPED_TRACE(path);
        clearLogFn();
        // No simulated camera is called "any", so the device must be found by its path alone.
        auto camera =
            std::make_shared<const DiscoveredLocalCamera>(QStringLiteral("any"), QString::fromLatin1(path));
        const std::exception_ptr failure = test::failureOf(repository().loadOspProfile(camera, std::nullopt));
        // Fatal, so that errorText below is never given a null exception.
        ASSERT_TRUE(failure);
        EXPECT_TRUE(errorText(failure).startsWith(error)) << errorText(failure).toStdString();
        // Each text is refused only after the camera was opened to read it, so the temporary
        // handle must still be closed and released. The read itself does not appear in the write
        // log.
        EXPECT_EQ(writes(), (QStringList{"initializeCameraDevice@tmp", "openCamera@tmp", "closeCamera@tmp",
                                         "releaseCameraHandle@tmp"}));
    }
}

}  // namespace
}  // namespace zv
