/*
 * Exercises three consumers of camera metadata against a scripted gateway that records each call
 * and fails the methods named in its failures map. The bootdata reader is checked for picking the
 * header read from the version it gets first, the SDK version notifier for its display text, and
 * the simulation repository for choosing a format and giving handles back. Tests script the
 * gateway, await one operation, then compare the result with the recorded calls. Because that
 * script is shared state, loops over cases have to reset what the case before left behind.
 */
#include <memory>
#include <vector>

#include <QStringList>

#include <gtest/gtest.h>

#include "core/errors/app_errors.h"
#include "features/local_camera/data/repositories/local_camera_simulation_repository_impl.h"
#include "features/local_camera/data/services/local_camera_bootdata_reader_impl.h"
#include "features/local_camera/di/local_camera_sdk_info_providers.h"
#include "features/local_camera/domain/exceptions/local_camera_exceptions.h"
#include "local_camera_session/scripted_gateway.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {
namespace {

// Its handle is 7, which is why the expected gateway calls below end in "(7)".
const LocalCameraSession kSession{
    QStringLiteral("main-/dev/video0"), {}, ZnCameraInterfaceType::usb, ZnCameraHandle{7}, true};

// The version decides the second call: 2 reads the V2 header, 3 the V3 header, and 1 or -2 reads
// none and gives a snapshot without a header.
TEST(LocalCameraBootdataReaderTest, ReadsTheHeaderOfItsVersion) {
    auto gateway = std::make_shared<test::ScriptedGateway>();
    LocalCameraBootdataReaderImpl reader(*gateway);
    // Here lensId arrives as a list of four numbers; the matching row expects the reader to turn
    // it into the text "LENS" and to leave the other entries alone.
    const EncodableMap v3WithLens{
        {"headerVersion", 3}, {"lensId", EncodableList{76, 69, 78, 83}}, {"sensorType", 2}};
    struct Case {
        int headerVersion;
        EncodableMap v3;
        std::optional<EncodableMap> expected;
        QString expectedCall;  // "" when only the header version is read
    };
    // The expected maps are copied from the gateway while the table is built. That matters for the
    // plain V3 row, because the loop overwrites gateway->bootV3 for each case.
    const std::vector<Case> cases{
        {2, {}, gateway->bootV2, "getBootdataHeaderV2(7)"},
        {3, gateway->bootV3, gateway->bootV3, "getBootdataHeaderV3(7)"},
        {3, v3WithLens, EncodableMap{{"headerVersion", 3}, {"lensId", "LENS"}, {"sensorType", 2}},
         "getBootdataHeaderV3(7)"},
        {1, {}, std::nullopt, ""},
        {-2, {}, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        gateway->calls.clear();
        gateway->headerVersion = c.headerVersion;
        gateway->bootV3 = c.v3;
        const auto snapshot = test::await(reader.load(kSession));
        // The snapshot keeps the version even when there is no header to read, so version 1 gives
        // {1, nullopt} and not an error.
        EXPECT_EQ(snapshot, (LocalCameraBootdataSnapshot{c.headerVersion, c.expected})) << c.headerVersion;
        QStringList expectedCalls{"getHeaderVersion(7)"};
        if (!c.expectedCall.isEmpty()) expectedCalls << c.expectedCall;
        EXPECT_EQ(gateway->calls, expectedCalls);
    }
}

// A failure in either read must reach the caller as a CameraMetadataException whose text names the
// stage that failed and includes the platform error. The second case needs the gateway's preset
// header version to lead to the V2 read, since the test doesn't set one.
TEST(LocalCameraBootdataReaderTest, FailuresBecomeMetadataExceptions) {
    auto gateway = std::make_shared<test::ScriptedGateway>();
    LocalCameraBootdataReaderImpl reader(*gateway);
    const std::vector<std::pair<QString, QString>> cases{
        {"getHeaderVersion",
         "Failed to load local camera header version: PlatformException(ERR, x, null, null)"},
        {"getBootdataHeaderV2",
         "Failed to load local camera bootdata: PlatformException(ERR, x, null, null)"},
    };
    for (const auto& [method, text] : cases) {
        // Assigning a new map drops the failure of the case before; otherwise the version read
        // would still fail and the second case would never get to the header.
        gateway->failures = {{method, QStringLiteral("x")}};
        try {
            test::await(reader.load(kSession));
            ADD_FAILURE() << method.toStdString();
        } catch (const CameraMetadataException& e) {
            EXPECT_EQ(errorText(e), text);
        }
    }
}

TEST(LocalCameraSdkVersionTest, ShowsLoadingThenTheVersionOrUnknown) {
    auto gateway = std::make_shared<test::ScriptedGateway>();
    LocalCameraSdkInfoServiceImpl service(*gateway);
    LocalCameraSdkVersionNotifier ok(service);
    // The state is read straight after construction without a turn of the event loop, so with this
    // gateway the version must already be there.
    EXPECT_EQ(ok.state().displayText(), QStringLiteral("ZantriSDK 3.4.0"));

    // Set between the two constructions, so only the second notifier meets the failure; it shows a
    // fixed text instead of throwing.
    gateway->failures = {{"getZantriSDKVersion", "down"}};
    LocalCameraSdkVersionNotifier failed(service);
    EXPECT_EQ(failed.state().displayText(), QStringLiteral("UNKNOWN"));
    EXPECT_EQ(LocalCameraSdkVersionState{}.displayText(), QStringLiteral("Loading..."));
}

class SimulationRepositoryTest : public ::testing::Test {
protected:
    std::shared_ptr<test::ScriptedGateway> gateway = std::make_shared<test::ScriptedGateway>();
    std::shared_ptr<test::FixedPreference> preference = std::make_shared<test::FixedPreference>();
    std::shared_ptr<const PreparedLocalCamera> mainCamera;
    // The callback reads the mainCamera member each time it is called, so a test can set the main
    // camera after the repository exists. gateway and preference are dereferenced here and must
    // stay declared above.
    LocalCameraSimulationRepositoryImpl repository{*gateway, *preference, [this] { return mainCamera; }};
    const DiscoveredLocalCamera camera{QStringLiteral("Slot Cam"), QStringLiteral("/dev/video0")};
    test::LogCapture logs;
};

TEST_F(SimulationRepositoryTest, ASlotOfTheMainCameraTakesTheMainPreviewsFormat) {
    const auto preferred = test::await(repository.prepareForSimulation(camera, 2));
    // With mainCamera still null the stored preference decides, which picks index 1.
    EXPECT_EQ(preferred.camera->selectedFormatIndex(), 1) << "the preferred MJPG entry";
    EXPECT_EQ(preferred.handle, ZnCameraHandle{7});
    EXPECT_EQ(gateway->calls.first(), QStringLiteral("initDevice(2)"));

    // Index 0 differs from the preferred index 1, so getting 0 for the same device path can only
    // come from the main camera. The other path, /dev/video2, goes back to 1.
    mainCamera = preferred.camera->withSelectedFormatIndex(0);
    EXPECT_EQ(test::await(repository.prepareForSimulation(camera, 2)).camera->selectedFormatIndex(), 0);
    const DiscoveredLocalCamera other{QStringLiteral("Other"), QStringLiteral("/dev/video2")};
    EXPECT_EQ(test::await(repository.prepareForSimulation(other, 3)).camera->selectedFormatIndex(), 1);
}

TEST_F(SimulationRepositoryTest, AcceptsAnyFormatListAndFallsBackToTheGivenName) {
    gateway->formats.clear();
    // A name of only blanks counts as no name, so the result takes "Slot Cam" from the discovered
    // camera.
    gateway->deviceName = QStringLiteral(" ");
    // The hardware ID is optional here: its failure ends in a log entry and the preparation still
    // succeeds.
    gateway->failures = {{"getHardwareID", "x"}};
    const auto prepared = test::await(repository.prepareForSimulation(camera, 0));
    EXPECT_EQ(prepared.camera->name(), QStringLiteral("Slot Cam"));
    EXPECT_TRUE(prepared.camera->formats().isEmpty());
    // An empty format list leaves nothing to select, so the index is absent rather than 0.
    EXPECT_EQ(prepared.camera->selectedFormatIndex(), std::nullopt);
    const auto entry = logs.find(QStringLiteral("Failed to load simulation camera hardware ID metadata"));
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->tag, QStringLiteral("LocalCameraSimulationRepo"));
}

TEST_F(SimulationRepositoryTest, FailuresPassUnchangedAfterTheHandleIsReleased) {
    const std::vector<std::pair<std::function<void()>, QString>> cases{
        {[&] {
             gateway->failures = {{"openCamera", "Failed to open camera (code: -1)"}};
         },
         "PlatformException(ERR, Failed to open camera (code: -1), null, null)"},
        {[&] { gateway->interfaceType = QStringLiteral("ETHERNET"); },
         "Unsupported operation: Unsupported local camera interface type: ZnCameraInterfaceType.ethernet"},
    };
    for (const auto& [script, text] : cases) {
        gateway->calls.clear();
        // Only calls and failures are reset between cases. The interface type set by the ETHERNET
        // script stays, so a case added after it would inherit that type.
        gateway->failures.clear();
        script();
        try {
            test::await(repository.prepareForSimulation(camera, 0));
            ADD_FAILURE() << text.toStdString();
        } catch (const std::exception& e) {
            EXPECT_EQ(errorText(e), text);
        }
        // Only the last two calls are compared, because the cases get to different depths before
        // failing. Even when openCamera itself failed, the handle is both closed and released.
        EXPECT_EQ(gateway->calls.mid(gateway->calls.size() - 2),
                  (QStringList{"closeCamera(7)", "releaseHandle(7)"}));
    }
    gateway->calls.clear();
    // A failing close must neither skip releaseHandle nor reach the caller: the await returns
    // normally and both calls for handle 5 are recorded.
    gateway->failures = {{"closeCamera", "x"}};
    test::await(repository.releaseSimulationHandle(ZnCameraHandle{5}));
    EXPECT_EQ(gateway->calls, (QStringList{"closeCamera(5)", "releaseHandle(5)"}));
}

}  // namespace
}  // namespace zv
