/*
 * Checks firmware version handling from the bottom up: the plain rules for comparing versions,
 * cutting product names and deciding a UVC reset, then version reads through the repository, then
 * the use cases that list versions and build information rows. The rule tests need no set-up,
 * while the later ones drive a CatalogueRig whose gateway plays the cameras and whose peer plays
 * the catalogue. Such a test first changes a gateway camera or loads a fixture and then awaits a
 * use case on the rig's repository, so a change made after the await does not count for that
 * result.
 */
#include <gtest/gtest.h>

#include "core/errors/app_errors.h"
#include "features/firmware_management/domain/services/firmware_version_comparator.h"
#include "features/firmware_management/domain/services/sensor_firmware_update_policy.h"
#include "features/firmware_management/domain/usecases/firmware_usecases.h"
#include "features/local_camera/domain/services/local_camera_main_session_store.h"
#include "firmware_test_support.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

TEST(FirmwareVersionRules, ComparatorUsesDigitRunsOnly) {
    struct Case {
        const char* left;
        const char* right;
        // Positive when left is newer, 0 when equal, negative when older; nullopt means the two
        // cannot be compared, which callers must not mistake for equal.
        std::optional<int> order;
    };
    // Runs compare as numbers, so 12 beats 9 in "23.12.01" against "23.9.5", and 01 equals 1.
    // Missing runs count as 0, which makes "1" equal "1.0.0". The 20-digit run does not fit in 64
    // bits and must still order correctly. "2.3.0-beta.1" yields 2, 3, 0, 1 and so ranks above
    // plain 2.3.0: the word beta carries no weight.
    const QList<Case> cases = {
        {"1.2", "1.2.0", 0},
        {"v1.2", "1.2.0", 0},
        {"23.12.01", "23.9.5", 1},
        {"23.12.01", "23.12.1", 0},
        {"2.1.4", "2.2.0", -1},
        {"N/A", "1.0", std::nullopt},
        {"1", "1.0.0", 0},
        {"", "1", std::nullopt},
        {"99999999999999999999.1", "0.2", 1},
        {"2.3.0-beta.1", "2.3.0", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
        EXPECT_EQ(
            FirmwareVersionComparator::compare(QString::fromLatin1(c.left), QString::fromLatin1(c.right)),
            c.order);
    }
}

TEST(FirmwareVersionRules, ProductNameCutAndMcuText) {
    // The cut drops the "-52716" tail, and from "M2" just the digit; a name with nothing to cut
    // comes back whole.
    EXPECT_EQ(extractSimplifiedFirmwareName(QStringLiteral("HZA-AR0144-C-52716")), "HZA-AR0144-C");
    EXPECT_EQ(extractSimplifiedFirmwareName(QStringLiteral("UnknownBoot")), "UnknownBoot");
    EXPECT_EQ(extractSimplifiedFirmwareName(QStringLiteral("HZC-Camera-M2")), "HZC-Camera-M");
    EXPECT_EQ(extractSimplifiedFirmwareName(QStringLiteral("KROB-AR0144-M")), "KROB-AR0144-M");
    // The resolver has to strip the outer spaces as well as apply the cut, because its result is
    // the name the catalogue knows.
    const auto camera =
        cameraContext(QStringLiteral("  HZA-AR0144-C-52716 "), "/dev/video0", ZnCameraInterfaceType::usb);
    EXPECT_EQ(FirmwareProductNameResolver::resolve(camera), "HZA-AR0144-C");
    // A name of spaces alone leaves nothing to look up, so it is an error and not an empty product
    // name.
    const auto blank = cameraContext(QStringLiteral("   "), "/dev/video0", ZnCameraInterfaceType::usb);
    EXPECT_THROW(FirmwareProductNameResolver::resolve(blank), StateError);

    // Parsing ignores letter case and outer spaces.
    EXPECT_EQ(FirmwareMcuTypeValue::fromString(QStringLiteral("nxp ")), FirmwareMcuType::nxp);
    EXPECT_EQ(FirmwareMcuTypeValue::fromString(QStringLiteral("Ti")), FirmwareMcuType::ti);
    EXPECT_EQ(FirmwareMcuTypeValue::fromString(QStringLiteral("NONE")), FirmwareMcuType::none);
    EXPECT_EQ(firmwareMcuFromSdkCode(0), FirmwareMcuType::ti);
    EXPECT_EQ(firmwareMcuFromSdkCode(1), FirmwareMcuType::nxp);
    EXPECT_EQ(firmwareMcuFromSdkCode(3), FirmwareMcuType::none);
    // Codes 2 and 7 both throw StateError and differ in the text alone, so the message is caught
    // and compared; ADD_FAILURE is reached when nothing was thrown.
    try {
        firmwareMcuFromSdkCode(2);
        ADD_FAILURE();
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), "Unknown MCU type value: 2");
    }
    try {
        firmwareMcuFromSdkCode(7);
        ADD_FAILURE();
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), "Unsupported MCU type value: 7");
    }
}

TEST(FirmwareVersionRules, UvcResetRule) {
    const auto usb = cameraContext(QStringLiteral("HZC-AR0234-C"), "/dev/video0", ZnCameraInterfaceType::usb);
    const auto mipi =
        cameraContext(QStringLiteral("AP1302-AR0830-C"), "/dev/video2", ZnCameraInterfaceType::mipiCsi2);
    // The padded text shows that the version is trimmed before it is matched; this is the one USB
    // case here that skips the reset.
    EXPECT_FALSE(SensorFirmwareUpdatePolicy::shouldResetUvc(usb, QStringLiteral(" 23.12.01 ")));
    EXPECT_TRUE(SensorFirmwareUpdatePolicy::shouldResetUvc(usb, QStringLiteral("2.1.4")));
    // An unread version counts as needing the reset, the same as an ordinary one.
    EXPECT_TRUE(SensorFirmwareUpdatePolicy::shouldResetUvc(usb, std::nullopt));
    EXPECT_TRUE(SensorFirmwareUpdatePolicy::shouldResetUvc(usb, QStringLiteral("2.1.4 (latest)")))
        << "the shown text is not a version";
    // The same version that resets a USB camera does not reset a MIPI one, so the interface is
    // part of the rule.
    EXPECT_FALSE(SensorFirmwareUpdatePolicy::shouldResetUvc(mipi, QStringLiteral("2.1.4")));
}

TEST(FirmwareVersionReading, SensorMethodByNameAndHandleFromTheMainSession) {
    CatalogueRig rig;
    rig.addSimulatedCameras();
    // cameras[1] is the one behind /dev/video0. Its separate kroa text reveals which sensor read
    // was used, since the path stays the same below and the product name alone changes.
    rig.gateway->cameras[1].kroa = QStringLiteral("kroa");
    const auto hzc = cameraContext(QStringLiteral("HZC-AR0821-C"), "/dev/video0", ZnCameraInterfaceType::usb);
    EXPECT_EQ(await(rig.repository->readCurrentFirmwareVersion(hzc, FirmwareKind::sensor)), "1.0.9");
    const auto kroc =
        cameraContext(QStringLiteral("kroc-AR0144-C"), "/dev/video0", ZnCameraInterfaceType::usb);
    EXPECT_EQ(await(rig.repository->readCurrentFirmwareVersion(kroc, FirmwareKind::sensor)), "1.0.9");
    const auto kroa =
        cameraContext(QStringLiteral("KROA-AR0822-C"), "/dev/video0", ZnCameraInterfaceType::usb);
    EXPECT_EQ(await(rig.repository->readCurrentFirmwareVersion(kroa, FirmwareKind::sensor)), "kroa");
    // The name steers the sensor read but not the UVC read: the same KROA camera still reports its
    // ordinary UVC version.
    EXPECT_EQ(await(rig.repository->readCurrentFirmwareVersion(kroa, FirmwareKind::uvc)), "2.1.4");
    // No simulated camera has this path, so there is no handle, and the error reaches the caller
    // through await.
    const auto absent =
        cameraContext(QStringLiteral("HZC-AR0234-C"), "/dev/video99", ZnCameraInterfaceType::usb);
    try {
        await(rig.repository->readDeviceMcuType(absent));
        ADD_FAILURE();
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), "Camera handle is not available.");
    }

    auto store = std::make_shared<LocalCameraMainSessionStore>();
    // The resolver is built while the store is still empty and is not rebuilt, so the handle found
    // further down proves that it consults the store at each call.
    MainFirmwareCameraHandleResolver main(*store);
    EXPECT_FALSE(main.getActiveHandle("/dev/video0"));
    auto camera = std::make_shared<UsbLocalCamera>(
        QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"), ZnCameraInterfaceType::usb,
        QList<LocalCameraFormatEntity>{}, std::nullopt, ZnUsbDeviceSpeed::superSpeed, QString(), QString(),
        QString(), QString(), QString());
    LocalCameraSession session{QStringLiteral("main-/dev/video0"),
                               {QStringLiteral("HZC"), QStringLiteral("/dev/video0"), 0, {}},
                               ZnCameraInterfaceType::usb,
                               ZnCameraHandle{7},
                               true};
    store->mainLocalSession.emplace(camera, session);
    EXPECT_EQ(main.getActiveHandle("/dev/video0"), ZnCameraHandle{7});
    // The handle is tied to its device path; an open main session must not lend its handle to
    // another camera.
    EXPECT_FALSE(main.getActiveHandle("/dev/video2"));
}

// Gives each test a fresh rig with its cameras already added. The use cases are built on the rig's
// repository, so the rig has to outlive them.
class FirmwareVersionList : public ::testing::Test {
protected:
    void SetUp() override { rig.addSimulatedCameras(); }
    CatalogueRig rig;
};

TEST_F(FirmwareVersionList, BetaFirstAndMcuRetryForMultiMcuProducts) {
    GetFirmwareVersionsUseCase versions(*rig.repository);
    const auto hzc = cameraContext(QStringLiteral("HZC-AR0234-C"), "/dev/video0", ZnCameraInterfaceType::usb);
    // With beta allowed there are three entries, the beta one in front; without it the two stable
    // ones remain.
    const auto all = await(versions(hzc, true, FirmwareKind::uvc));
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].channel, FirmwareChannel::beta);
    EXPECT_EQ(all[1].version, "2.2.0");
    EXPECT_EQ(await(versions(hzc, false, FirmwareKind::uvc)).size(), 2);

    const auto hzb = cameraContext(QStringLiteral("HZB-AR0822-C"), "/dev/video6", ZnCameraInterfaceType::usb);
    // HZB-AR0822-C is built with more than one MCU, so the list is asked for again with the MCU
    // read from the board. That narrows four sensor entries to the two for NXP, and the last
    // request the peer recorded shows the filter.
    const auto nxp = await(versions(hzb, false, FirmwareKind::sensor));
    ASSERT_EQ(nxp.size(), 2);
    for (const auto& v : nxp) EXPECT_EQ(v.mcuType, FirmwareMcuType::nxp);
    EXPECT_EQ(rig.peer.requests().last().queryValue("mcu"), "NXP");

    rig.gateway->cameras[3].mcu = 3;  // the board reads as having no MCU: the first list stays
    const auto first = await(versions(hzb, false, FirmwareKind::sensor));
    EXPECT_EQ(first.size(), 4);

    GetFirmwareVersionDetailUseCase detail(*rig.repository);
    // The MCU is part of the key: the artifact name carries product, kind, version and MCU, so a
    // detail fetched for another MCU would show here.
    const auto d = await(detail(hzb, FirmwareChannel::stable, FirmwareKind::sensor, FirmwareMcuType::nxp,
                                QStringLiteral("3.1.1")));
    ASSERT_EQ(d.artifacts.size(), 1);
    EXPECT_EQ(d.artifacts[0].artifactName, "HZB-AR0822-C_sensor_3.1.1_NXP.bin");
}

class FirmwareInformationUseCaseTest : public ::testing::Test {
protected:
    void SetUp() override { rig.addSimulatedCameras(); }
    // Runs one look-up with a 200 ms limit on version reads, so a hanging camera does not stall
    // the test. ASSERT macros cannot be used in a function that returns a value, hence EXPECT_TRUE
    // followed by value_or, which avoids reading an empty optional.
    FirmwareInformation info(const FirmwareLocalCameraContext& camera, bool beta = false) {
        GetFirmwareInformationUseCase useCase(*rig.repository, {}, 200);
        auto result = await(useCase(camera, beta));
        EXPECT_TRUE(result);
        return result.value_or(FirmwareInformation{});
    }
    CatalogueRig rig;
};

// The program closing disposes of the repository while a look-up waits for the catalogue: the
// look-up ends without asking the repository that has gone.
TEST_F(FirmwareInformationUseCaseTest, ARepositoryDisposedDuringALookUpIsAskedNothingMore) {
    GetFirmwareInformationUseCase useCase(*rig.repository, {}, 200);
    auto lookUp = useCase(
        cameraContext(QStringLiteral("HZC-AR0234-C"), "/dev/video0", ZnCameraInterfaceType::usb), true);
    // This has to sit between starting the look-up and awaiting it, or the look-up would not be
    // caught in flight.
    rig.repository.reset();
    QString failure;
    // Two endings are accepted: rows without any version or latest mark, or an exception with
    // exactly the closing text. An empty failure string afterwards means the first one happened.
    try {
        const std::optional<FirmwareInformation> information = await(std::move(lookUp));
        ASSERT_TRUE(information);
        for (const FirmwareRow& row : information->rows) {
            EXPECT_EQ(row.currentVersion, QStringLiteral("N/A"));
            EXPECT_FALSE(row.hasLatest);
        }
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!failure.isEmpty()) EXPECT_EQ(failure, QStringLiteral("The firmware repository was closed"));
}

TEST_F(FirmwareInformationUseCaseTest, RowsOfTheSimulatedCameras) {
    GetFirmwareInformationUseCase useCase(*rig.repository);
    // No camera gives no information at all, unlike the Ethernet camera below, which gives
    // information with an empty row list.
    EXPECT_FALSE(await(useCase(std::nullopt, false)));

    const auto usb =
        info(cameraContext(QStringLiteral("HZC-AR0234-C"), "/dev/video0", ZnCameraInterfaceType::usb));
    ASSERT_EQ(usb.rows.size(), 2);
    // The camera's 2.1.4 is behind the catalogue's 2.2.0, so the row is not the latest, has an
    // update and knows a latest version.
    EXPECT_EQ(usb.rows[0], (FirmwareRow{FirmwareKind::uvc, "UVC Version", "2.1.4", false, true, true}));
    EXPECT_EQ(usb.rows[1], (FirmwareRow{FirmwareKind::sensor, "Sensor Version", "1.0.9", false, true, true}));

    const auto gmsl =
        info(cameraContext(QStringLiteral("GM2-AR0233-C"), "/dev/video2", ZnCameraInterfaceType::mipiCsi2));
    // A MIPI camera gets no UVC row, so the sensor row moves to index 0; look at the kind and not
    // at the position.
    ASSERT_EQ(gmsl.rows.size(), 1);
    EXPECT_EQ(gmsl.rows[0].kind, FirmwareKind::sensor);

    const auto eth =
        info(cameraContext(QStringLiteral("HZC-AR0234-C"), "/dev/video0", ZnCameraInterfaceType::ethernet));
    EXPECT_TRUE(eth.rows.isEmpty());
}

TEST_F(FirmwareInformationUseCaseTest, LatestPicksTheNewerChannelAndRetriesForTheMcu) {
    struct Case {
        const char* beta;
        const char* stable;
        const char* latest;  // the version the row is compared with
    };
    // In the last pair 2.0 and 2.0.0 compare as equal, and the beta text "2.0" is the one chosen.
    const QList<Case> cases = {{"2.0", "1.9", "2.0"}, {"1.9", "2.0", "2.0"}, {"2.0", "2.0.0", "2.0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.beta) + " / " + c.stable);
        // The stable version fills %1 and the beta version %2, the reverse of the field order in
        // Case.
        const QByteArray fixture =
            QStringLiteral(
                R"({"products":[{"product":"HZC-AR0234-C","uvc":{"stable":[{"version":"%1"}],"beta":[{"version":"%2"}]}}]})")
                .arg(QLatin1String(c.stable), QLatin1String(c.beta))
                .toUtf8();
        ASSERT_TRUE(rig.peer.loadFixture(fixture));
        // The board is given the expected latest text, so isCurrentLatest holds if the use case
        // picked that very text.
        rig.gateway->cameras[1].uvc = QString::fromLatin1(c.latest);
        const auto rows =
            info(cameraContext(QStringLiteral("HZC-AR0234-C"), "/dev/video0", ZnCameraInterfaceType::usb),
                 true)
                .rows;
        EXPECT_TRUE(rows[0].isCurrentLatest) << "the current text equals the chosen latest";
    }

    // The loop left a catalogue with a single product, so the built-in one must return before HZB
    // can be found.
    ASSERT_TRUE(rig.peer.loadFixture(fwpeer::FirmwareCataloguePeer::builtInFixture()));
    // SDK code 1 stands for NXP, which is what the query must carry below.
    rig.gateway->cameras[3].mcu = 1;
    const auto hzb =
        info(cameraContext(QStringLiteral("HZB-AR0822-C"), "/dev/video6", ZnCameraInterfaceType::usb));
    ASSERT_EQ(hzb.rows.size(), 2);
    EXPECT_TRUE(hzb.rows[1].isUpdateAvailable);
    EXPECT_EQ(rig.peer.requests().last().queryValue("mcu"), "NXP")
        << "multi-MCU product asks with the board's MCU";
}

TEST_F(FirmwareInformationUseCaseTest, EqualDigitsDifferentTextAndUnreadableVersions) {
    ASSERT_TRUE(rig.peer.loadFixture(
        R"({"products":[{"product":"HZC-AR0234-C","uvc":{"stable":[{"version":"23.12.1"}]},"sensor":{"stable":[{"version":"9.0"}]}}]})"));
    rig.gateway->cameras[1].uvc = QStringLiteral("23.12.01");
    rig.gateway->cameras[1].hang = true;  // no version answers: the 200 ms limit applies to both rows
    auto camera = cameraContext(QStringLiteral("HZC-AR0234-C"), "/dev/video0", ZnCameraInterfaceType::usb);
    const auto hung = info(camera);
    // The catalogue answers although the camera does not, so a latest version is known beside N/A.
    EXPECT_EQ(hung.rows[0].currentVersion, "N/A");
    EXPECT_FALSE(hung.rows[0].isUpdateAvailable) << "N/A never offers an update";
    EXPECT_TRUE(hung.rows[0].hasLatest);

    rig.gateway->cameras[1].hang = false;
    const auto rows = info(camera).rows;
    // 23.12.01 and 23.12.1 are equal as numbers, so no update is offered, yet they differ as text,
    // so the row is not marked latest either. Both flags can be false together.
    EXPECT_EQ(rows[0].currentVersion, "23.12.01");
    EXPECT_FALSE(rows[0].isCurrentLatest);
    EXPECT_FALSE(rows[0].isUpdateAvailable);
}

TEST_F(FirmwareInformationUseCaseTest, UnknownBootReadsOnlyTheBridge) {
    auto camera = cameraContext(QStringLiteral("UnknownBoot"), "/dev/video10", ZnCameraInterfaceType::usb);
    ASSERT_TRUE(camera.isUnknownBoot);
    // The product is marked multi-MCU on purpose: for another camera that would lead to reading
    // the board's MCU.
    ASSERT_TRUE(rig.peer.loadFixture(
        R"({"products":[{"product":"UnknownBoot","has_multi_mcu":true,"sensor":{"stable":[{"version":"1.0","mcu_type":"TI"}]}}]})"));
    // Cleared just before the look-up so that the list holds its calls alone.
    rig.gateway->calls.clear();
    const auto rows = info(camera).rows;
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].currentVersion, "1.4.2");
    EXPECT_EQ(rows[1].currentVersion, "N/A");
    EXPECT_TRUE(rows[1].hasLatest);
    EXPECT_EQ(rig.gateway->calls, QStringList{"uvc"}) << "neither the sensor nor the MCU is asked";
}

TEST_F(FirmwareInformationUseCaseTest, CatalogueFailuresOnlyDropTheLatestMarks) {
    // Every path under /api/ now answers 503, while the camera reads go through the gateway and
    // still succeed.
    fwpeer::Fault down(QStringLiteral("/api/*"));
    down.status = 503;
    rig.peer.addFault(down);
    const auto rows =
        info(cameraContext(QStringLiteral("HZC-AR0234-C"), "/dev/video0", ZnCameraInterfaceType::usb)).rows;
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].currentVersion, "2.1.4");
    EXPECT_FALSE(rows[0].hasLatest);

    GetFirmwareInformationUseCase useCase(*rig.repository);
    // A blank product name is a caller's error and must surface, whereas a failing catalogue is
    // absorbed.
    const auto blank = cameraContext(QStringLiteral(" "), "/dev/video0", ZnCameraInterfaceType::usb);
    EXPECT_THROW(await(useCase(blank, false)), StateError);
}

}  // namespace
}  // namespace zv::test
