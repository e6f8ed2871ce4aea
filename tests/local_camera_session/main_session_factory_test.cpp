/*
 * Checks how the main-session factory turns a camera descriptor into an open session and how it
 * gives the camera back. The factory runs on a scripted gateway, a fixed preference and a
 * recording orchestrator; a test sets their answers or failures, runs an acquire or release to its
 * end and compares the result with the recorded calls and the log. Nearly all checks rest on the
 * order of the SDK calls: a handle comes first, then the formats, then the metadata, and a release
 * stops streams before it closes. The last two tests cover the parsing of the camera ids and the
 * store that holds the session.
 */
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QStringList>

#include <gtest/gtest.h>

#include "core/errors/app_errors.h"
#include "features/local_camera/data/services/local_camera_main_session_factory_impl.h"
#include "features/local_camera/domain/exceptions/local_camera_exceptions.h"
#include "features/local_camera/domain/services/local_camera_main_session_store.h"
#include "local_camera_session/scripted_gateway.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {
namespace {

// The 3 reaches initDevice as the device index. It differs from the gateway's handle 7, so a
// mix-up of the two would show in the recorded calls.
const LocalCameraDescriptor kDescriptor{QStringLiteral("Fallback Cam"), QStringLiteral("/dev/video0"), 3,
                                        QStringLiteral("Fallback Cam (/dev/video0)")};

class MainSessionFactoryTest : public ::testing::Test {
protected:
    std::shared_ptr<test::ScriptedGateway> gateway = std::make_shared<test::ScriptedGateway>();
    std::shared_ptr<test::RecordingOrchestrator> orchestrator =
        std::make_shared<test::RecordingOrchestrator>();
    std::shared_ptr<test::FixedPreference> preference = std::make_shared<test::FixedPreference>();
    // Made anew by the cases that change the gateway; it borrows what is declared above.
    std::optional<LocalCameraMainSessionFactoryImpl> factory{std::in_place, *gateway, *preference,
                                                             *orchestrator};
    test::LogCapture logs;

    // Blocks until the task has ended and lets its exception out, which the failure tests below
    // catch.
    MainLocalCameraSession acquire() { return test::await(factory->acquireMainSession(kDescriptor)); }
    // The failure's text form, or "" when the acquire succeeded.
    QString acquireFailure() {
        try {
            acquire();
        } catch (const std::exception& e) {
            return errorText(e);
        }
        return {};
    }
};

TEST_F(MainSessionFactoryTest, AcquiresAUsbCameraWithEveryDetail) {
    const auto main = acquire();
    // The whole list is compared, so the order counts. The header version has to come before the
    // bootdata, because it decides which of the two bootdata calls is made.
    EXPECT_EQ(
        gateway->calls,
        (QStringList{"initDevice(3)", "openCamera(7)", "getDeviceName(7)", "getDeviceInterfaceType(7)",
                     "getFormatList(7)", "getHeaderVersion(7)", "getBootdataHeaderV2(7)", "getHardwareID(7)",
                     "getUSBDeviceSpeed(7)", "getUvcFirmwareVersion(7)", "getSensorFirmwareVersion(7)"}));
    const auto& session = main.session();
    // The session id is the device path with "main-" in front, and the handle is the one
    // initDevice returned.
    EXPECT_EQ(session, (LocalCameraSession{QStringLiteral("main-/dev/video0"), kDescriptor,
                                           ZnCameraInterfaceType::usb, ZnCameraHandle{7}, true}));
    const auto* usb = dynamic_cast<const UsbLocalCamera*>(&main.camera());
    ASSERT_NE(usb, nullptr);
    // The camera's own formats are passed back in, so this comparison says nothing about them;
    // their number is checked below. The selected index is 1 because the preference is MJPG, the
    // second entry of the gateway's list. The ids come out in upper case: a1b2c3 becomes A1B2C3,
    // and pid_c1d4 becomes C1D4.
    EXPECT_EQ(*usb,
              UsbLocalCamera(QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"),
                             ZnCameraInterfaceType::usb, usb->formats(), 1, ZnUsbDeviceSpeed::superSpeed,
                             QStringLiteral("A1B2C3"), QStringLiteral("2560"), QStringLiteral("C1D4"),
                             QStringLiteral("2.1.4"), QStringLiteral("1.0.9")));
    EXPECT_EQ(usb->formats().size(), 2);
}

TEST_F(MainSessionFactoryTest, NameSensorFirmwareAndSpeedFollowTheCamera) {
    struct Case {
        QString sdkName;
        int speedCode;
        QString expectedName;
        QString expectedSensorFirmware;  // getSensorFirmwareVersion for HZC, else getKroaFirmwareVersion
        ZnUsbDeviceSpeed expectedSpeed;
    };
    // A blank SDK name gives way to the descriptor's, while " HZC-AR0234 " keeps its spaces:
    // blanks count only for the emptiness check. The HZB and UVC-PDA3 names get 7.7 from
    // getKroaFirmwareVersion; the others, NoMarker and the fallback name included, get 1.0.9 from
    // getSensorFirmwareVersion. The speed codes -2 and 9 give unknown and do not fail the acquire.
    const std::vector<Case> cases{
        {"   ", 3, "Fallback Cam", "1.0.9", ZnUsbDeviceSpeed::superSpeed},
        {" HZC-AR0234 ", 2, " HZC-AR0234 ", "1.0.9", ZnUsbDeviceSpeed::high},
        {"HZB-AR0822-C", 4, "HZB-AR0822-C", "7.7", ZnUsbDeviceSpeed::superSpeedPlus},
        {"UVC-PDA3-X", -2, "UVC-PDA3-X", "7.7", ZnUsbDeviceSpeed::unknown},
        {"NoMarker", 9, "NoMarker", "1.0.9", ZnUsbDeviceSpeed::unknown},
    };
    // One factory serves all the cases, which works because it asks the gateway for the name and
    // the speed again at each acquire.
    for (const auto& c : cases) {
        gateway->deviceName = c.sdkName;
        gateway->speedCode = c.speedCode;
        const auto main = acquire();
        const auto& usb = dynamic_cast<const UsbLocalCamera&>(main.camera());
        EXPECT_EQ(usb.name(), c.expectedName) << c.sdkName.toStdString();
        EXPECT_EQ(usb.usbSensorFirmwareVersion(), c.expectedSensorFirmware) << c.sdkName.toStdString();
        EXPECT_EQ(usb.usbSpeed(), c.expectedSpeed) << c.sdkName.toStdString();
    }
}

TEST_F(MainSessionFactoryTest, AMipiCameraReadsNoHardwareIdAndItsFirmwareFromTheSensor) {
    gateway->interfaceType = QStringLiteral("MIPI_CSI2");
    // Version 3 leads to getBootdataHeaderV3, whose fuse id ff00 becomes the uid FF00. The V2
    // answer would have given A1B2C3.
    gateway->headerVersion = 3;
    preference->value = PreferredStreamFormat::yuy2;
    const auto main = acquire();
    EXPECT_EQ(gateway->count(QStringLiteral("getHardwareID")), 0);
    EXPECT_EQ(gateway->count(QStringLiteral("getBootdataHeaderV3")), 1);
    const auto& mipi = dynamic_cast<const MipiLocalCamera&>(main.camera());
    EXPECT_EQ(mipi.uid(), QStringLiteral("FF00"));
    // This is the answer of getKroaFirmwareVersion, although the gateway still reports its HZC
    // name, which gives 1.0.9 for a USB camera.
    EXPECT_EQ(mipi.mipiFirmwareVersion(), QStringLiteral("7.7"));
    EXPECT_EQ(mipi.selectedFormatIndex(), 0) << "the preferred YUY2 entry";
    EXPECT_EQ(main.session().interfaceType, ZnCameraInterfaceType::mipiCsi2);
}

// These reads are optional: one that fails costs its own field and a log entry, and the acquire
// goes on. The format list and the USB speed are not optional, as the next test shows.
TEST_F(MainSessionFactoryTest, UnreadableMetadataIsLoggedAndLeftEmpty) {
    struct Case {
        QString failingMethod;
        QString label;
        QStringList missingCalls;
    };
    const std::vector<Case> cases{
        {"getHeaderVersion", "header version", {"getBootdataHeaderV2"}},
        {"getBootdataHeaderV2", "bootdata", {}},
        {"getHardwareID", "hardware ID", {}},
        {"getUvcFirmwareVersion", "USB firmware version", {}},
        {"getSensorFirmwareVersion", "USB sensor firmware version", {}},
    };
    for (const auto& c : cases) {
        // The map is replaced as a whole, so exactly one method fails in each turn and the failure
        // of the turn before is lifted.
        gateway->failures = {{c.failingMethod, QStringLiteral("no answer")}};
        gateway->calls.clear();
        logs.clear();
        const auto main = acquire();
        const auto& usb = dynamic_cast<const UsbLocalCamera&>(main.camera());
        const auto entry =
            logs.find(QStringLiteral("Failed to load local camera ") + c.label + QStringLiteral(" metadata"));
        ASSERT_TRUE(entry.has_value()) << c.label.toStdString();
        EXPECT_EQ(entry->tag, QStringLiteral("LocalCameraMainSessionFactory"));
        EXPECT_EQ(entry->level, LogLevel::error);
        // The two nulls stand for the parts of the exception the gateway leaves unset; it gives
        // only a code and a message.
        EXPECT_EQ(entry->error, QStringLiteral("PlatformException(ERR, no answer, null, null)"));
        for (const auto& missing : c.missingCalls)
            EXPECT_EQ(gateway->count(missing), 0) << c.label.toStdString();
        // The uid is taken from the bootdata, and the bootdata call needs the header version
        // first, so a failure of either leaves it empty. The other fields depend on one read each.
        const bool uidUnknown =
            c.failingMethod == "getHeaderVersion" || c.failingMethod == "getBootdataHeaderV2";
        EXPECT_EQ(usb.uid().isEmpty(), uidUnknown) << c.label.toStdString();
        EXPECT_EQ(usb.vendorId().isEmpty(), c.failingMethod == "getHardwareID");
        EXPECT_EQ(usb.usbFirmwareVersion().isEmpty(), c.failingMethod == "getUvcFirmwareVersion");
        EXPECT_EQ(usb.usbSensorFirmwareVersion().isEmpty(), c.failingMethod == "getSensorFirmwareVersion");
    }
}

TEST_F(MainSessionFactoryTest, AFailedAcquireClosesAndReleasesTheHandle) {
    struct Case {
        const char* what;
        std::function<void()> script;
        QString expectedText;
    };
    // Code 5 is a format the factory does not accept, unlike the gateway's default codes 1 and 4.
    // A list with only this entry is not empty and still leaves nothing to stream.
    const EncodableMap bgra = test::ScriptedGateway::fmt(640, 480, 30, 5);
    // The scripts reach gateway and preference through this, so they change the doubles made just
    // before the script runs, not those that were there when the table was built.
    const std::vector<Case> cases{
        {"open refused",
         [&] {
             gateway->failures = {{"openCamera", "Failed to open camera (code: -4)"}};
         },
         "PlatformException(ERR, Failed to open camera (code: -4), null, null)"},
        {"no formats", [&] { gateway->formats.clear(); }, "No streaming formats were found for the camera."},
        {"no supported format", [&] { gateway->formats = {bgra}; },
         "No app-supported streaming formats were found for the camera."},
        {"ethernet", [&] { gateway->interfaceType = QStringLiteral("ETHERNET"); },
         "Unsupported local camera interface type: ZnCameraInterfaceType.ethernet"},
        {"speed unreadable",
         [&] {
             gateway->failures = {{"getUSBDeviceSpeed", "gone"}};
         },
         "PlatformException(ERR, gone, null, null)"},
        {"preference unreadable", [&] { preference->failLoad = true; }, "Bad state: store unreadable"},
    };
    for (const auto& c : cases) {
        // The factory only borrows its doubles. It has to go before they are replaced, or it would
        // hold references to destroyed objects. New doubles also keep one case's script out of the
        // next.
        factory.reset();
        gateway = std::make_shared<test::ScriptedGateway>();
        preference = std::make_shared<test::FixedPreference>();
        factory.emplace(*gateway, *preference, *orchestrator);
        c.script();
        // Whether the SDK, the format check or the preference store failed, the caller gets a
        // LocalCameraException with the text of the cause. Another exception type would escape
        // this catch and fail the test.
        try {
            acquire();
            ADD_FAILURE() << c.what << ": acquire succeeded";
        } catch (const LocalCameraException& e) {
            EXPECT_EQ(e.toText(), c.expectedText) << c.what;
        }
        // Only the last two calls are compared, as the ones before them differ by case. A refused
        // openCamera is followed by both as well, because the handle has existed since initDevice.
        EXPECT_EQ(gateway->calls.mid(gateway->calls.size() - 2),
                  (QStringList{"closeCamera(7)", "releaseHandle(7)"}))
            << c.what;
        // Only the interface type is checked after the metadata was read.
        EXPECT_EQ(
            gateway->count(QStringLiteral("getHeaderVersion")) == 1,
            QString::fromLatin1(c.what) == "ethernet" || QString::fromLatin1(c.what) == "speed unreadable")
            << c.what;
    }
}

TEST_F(MainSessionFactoryTest, AFormatPreparationFailureCarriesItsDiagnostics) {
    gateway->formats.clear();
    gateway->deviceName = QStringLiteral("Cam X");
    try {
        acquire();
        FAIL() << "acquire succeeded";
    } catch (const CameraFormatUnavailableException& e) {
        // The name in the details is the SDK's answer, "Cam X", and not the "Fallback Cam" of the
        // descriptor.
        EXPECT_EQ(
            e.diagnosticDetails(),
            QStringLiteral("device=/dev/video0; name=Cam X; reason=ZnGetFormatList returned an empty list"));
    }
    // The failure is logged as well as thrown. The log keeps the device and the name as separate
    // entries, the device first.
    const auto entry = logs.find(QStringLiteral("Camera preparation failed"));
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->tag, QStringLiteral("LocalCameraMainSessionFactory"));
    EXPECT_EQ(entry->error, QStringLiteral("No streaming formats were found for the camera."));
    ASSERT_TRUE(entry->data.has_value());
    EXPECT_EQ(entry->data->at(0), (std::pair<QString, QVariant>{"device", "/dev/video0"}));
    EXPECT_EQ(entry->data->at(1), (std::pair<QString, QVariant>{"name", "Cam X"}));
    EXPECT_EQ(gateway->count(QStringLiteral("getHeaderVersion")), 0) << "no metadata for a refused camera";
}

TEST_F(MainSessionFactoryTest, AFailingInitDeviceReachesTheCallerUnchangedWithNothingToClose) {
    gateway->failures = {{"initDevice", "no such index"}};
    try {
        acquire();
        FAIL() << "acquire succeeded";
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("no such index"));
    }
    // With no handle there is nothing to close or release, so the failed call must be the only
    // one. The exception also keeps its own type here, unlike a failure after initDevice.
    EXPECT_EQ(gateway->calls, QStringList{"initDevice(3)"});
}

TEST_F(MainSessionFactoryTest, ReleaseStopsStreamsThenClosesSkippingSdkFailures) {
    struct Case {
        std::map<QString, QString> failures;
    };
    // A failing SDK call is logged and the next one still runs. The last case lets all three fail,
    // and all three must still be made.
    const std::vector<Case> cases{{{}},
                                  {{{"stopStreaming", "x"}}},
                                  {{{"closeCamera", "x"}}},
                                  {{{"stopStreaming", "x"}, {"closeCamera", "x"}, {"releaseHandle", "x"}}}};
    for (const auto& c : cases) {
        // The failures of the last turn are lifted before the acquire and this turn's are set
        // after it, so they can only hit the release.
        gateway->failures.clear();
        // Copied, because the object that acquire() returns is gone at the end of this statement.
        const auto session = acquire().session();
        gateway->calls.clear();
        orchestrator->calls.clear();
        logs.clear();
        gateway->failures = c.failures;
        test::await(factory->releaseMainSession(session, LocalCameraStreamStopReason::deviceDisconnected));
        EXPECT_EQ(orchestrator->calls, QStringList{"stopByDevicePath(/dev/video0)"});
        EXPECT_EQ(gateway->calls, (QStringList{"stopStreaming(7)", "closeCamera(7)", "releaseHandle(7)"}));
        for (const auto& [method, message] : c.failures) {
            const auto warning =
                logs.find(method + QStringLiteral(
                                       " failed for camera handle 7: PlatformException(ERR, x, null, null)"));
            ASSERT_TRUE(warning.has_value()) << method.toStdString();
            EXPECT_EQ(warning->tag, QStringLiteral("LocalCameraMainSessionFactory"));
        }
        const auto entry = logs.find(QStringLiteral("Releasing main local camera session"));
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->data->at(1), (std::pair<QString, QVariant>{"reason", "deviceDisconnected"}));

        // The handle is gone: a second release of the same session reaches no camera.
        gateway->calls.clear();
        // This holds in the last case too, where releaseHandle failed: the handle counts as gone
        // once its release was tried. The session is const and still carries handle 7, so it
        // cannot tell by itself that it was released.
        test::await(factory->releaseMainSession(session, LocalCameraStreamStopReason::userRequested));
        EXPECT_TRUE(gateway->calls.isEmpty());
        EXPECT_TRUE(logs.find(QStringLiteral("Main local camera session holds no open handle")).has_value());
    }
}

TEST_F(MainSessionFactoryTest, AFailedStreamStopEndsTheReleaseWithTheHandleOpen) {
    const auto session = acquire().session();
    gateway->calls.clear();
    orchestrator->failStopByDevicePath = true;
    // A failing stopByDevicePath is not skipped like a failing SDK call. The release ends there,
    // so the camera is not closed under a worker that may still be using it.
    EXPECT_THROW(
        test::await(factory->releaseMainSession(session, LocalCameraStreamStopReason::sessionReleased)),
        StateError);
    EXPECT_TRUE(gateway->calls.isEmpty());
}

TEST(LocalCameraSimulationDetailsDtoTest, IdsComeFromBootdataAndHardwareId) {
    struct Case {
        std::optional<EncodableMap> bootdata;
        QString hardwareId;
        int headerVersion;
        LocalCameraSimulationDetailsDto expected;
    };
    const EncodableMap boot{{"sensorFuseId", "ab12"}};
    // The hardware id is split at "&" and letter case does not matter. In "vid_1111&vid_2222" the
    // later part wins, which gives 2222. Header version 1 yields no uid even though the bootdata
    // has a fuse id, while 2 and 3 do. A fuse id that is a number is written out in decimal, so
    // 255 gives "255".
    const std::vector<Case> cases{
        {boot, "vid_2560&pid_c1d4", 2, {"AB12", "2560", "C1D4"}},
        // only a part that begins with "vid_" counts
        {boot, "USB\\VID_2560&PID_C1D4&MI_00", 3, {"AB12", "", "C1D4"}},
        {boot, "VID_2560&PID_C1D4", 3, {"AB12", "2560", "C1D4"}},
        {boot, "vid_1111&vid_2222", 1, {"", "2222", ""}},
        {EncodableMap{{"other", 1}}, "", 2, {"", "", ""}},
        {EncodableMap{{"sensorFuseId", 255}}, "pid_x", 3, {"255", "", "X"}},
        {std::nullopt, "", -1, {"", "", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalCameraSimulationDetailsDto::fromRawData(c.bootdata, c.hardwareId, c.headerVersion),
                  c.expected)
            << c.hardwareId.toStdString();
    }
}

TEST(LocalCameraMainSessionStoreTest, TakesClearsAndUpdatesOnlyTheSameCamera) {
    LocalCameraMainSessionStore store;
    EXPECT_FALSE(store.takeMainLocalSession().has_value());
    // The cameras differ only in path and selected index, so the index tells which one the store
    // holds.
    auto camera = [](QString path, std::optional<int> selected) {
        return std::make_shared<const MipiLocalCamera>(
            QStringLiteral("Cam"), path, ZnCameraInterfaceType::mipiCsi2, QList<LocalCameraFormatEntity>{},
            selected, QString(), QString());
    };
    store.updateMainLocalCamera(camera(QStringLiteral("/dev/video0"), 1));
    EXPECT_FALSE(store.mainLocalSession.has_value()) << "an empty store stays empty";

    const LocalCameraSession session{QStringLiteral("main-/dev/video0"), kDescriptor,
                                     ZnCameraInterfaceType::mipiCsi2, ZnCameraHandle{4}, true};
    store.mainLocalSession = MainLocalCameraSession(camera(QStringLiteral("/dev/video0"), 0), session);
    // The path decides: /dev/video2 is not the stored camera, so the update is dropped and the
    // index stays 0.
    store.updateMainLocalCamera(camera(QStringLiteral("/dev/video2"), 1));
    EXPECT_EQ(store.mainLocalSession->camera().selectedFormatIndex(), 0);
    // With the same path the camera is replaced and the index becomes 1, while the session, handle
    // 4 included, stays as it was.
    store.updateMainLocalCamera(camera(QStringLiteral("/dev/video0"), 1));
    EXPECT_EQ(store.mainLocalSession->camera().selectedFormatIndex(), 1);
    EXPECT_EQ(store.mainLocalSession->session(), session);

    // Taking hands the session over and empties the store in one step, so a second take would find
    // nothing.
    const auto taken = store.takeMainLocalSession();
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->session(), session);
    EXPECT_FALSE(store.mainLocalSession.has_value());
    // Put back first, so that clear() has a session to remove.
    store.mainLocalSession = taken;
    store.clear();
    EXPECT_FALSE(store.mainLocalSession.has_value());
}

}  // namespace
}  // namespace zv
