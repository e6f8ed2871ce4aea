/*
 * Tests device scanning with fakes, from the naming and classification rules up to the use case
 * that publishes results. The repository probes the SDK's cameras first and turns to the USB list
 * only if none of them is a maker camera; a failure in either stage carries that stage's prefix.
 * The use case publishes what a scan returns, logs a failure instead of throwing it, and skips a
 * request made while a scan is running. ScanRig joins the real repository to a fake gateway and
 * USB platform, and HeldRepository keeps a scan open for the overlap test.
 */
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/events/event_bus.h"
#include "features/recondition_tool/data/datasources/native_usb_device_datasource.h"
#include "features/recondition_tool/data/repositories/device_repository_impl.h"
#include "features/recondition_tool/domain/events/recondition_events.h"
#include "features/recondition_tool/domain/exceptions/recondition_tool_exceptions.h"
#include "features/recondition_tool/domain/usecases/scan_for_device_usecase.h"
#include "recondition_fakes.h"
#include "support/log_capture.h"
#include "support/test_support.h"

using namespace zv;
using namespace zv::test;

// A marker may stand anywhere in the name. A name without one, even an empty name, falls back to
// HZC, and so does "hza-ar0144" because case counts.
TEST(DeviceTypeNames, MapByOrderedCaseSensitiveMarkers) {
    const struct {
        const char* name;
        DeviceType type;
    } cases[] = {
        {"HZA-AR0144-C", DeviceType::quorbelHZA},
        {"Camera", DeviceType::quorbelHZC},
        {"", DeviceType::quorbelHZC},
        {"UVC-PDA3", DeviceType::quorbelPDA3},
        {"X-PDB_GM2-Y", DeviceType::quorbelPDBGM2},
        {"hza-ar0144", DeviceType::quorbelHZC},
        {"UVC-PDB-GM2-1CAM-AR0522-C", DeviceType::quorbelPDBGM2},
        {"UVC-PDA-GM2-1CAM", DeviceType::quorbelPDAGM2},
        {"UVC-PDB-FPD3", DeviceType::quorbelPDB3},
        {"UVC-PDA-FPD3", DeviceType::quorbelPDA3},
        {"HZB-AR0822-C", DeviceType::quorbelHZB},
        // Earlier rows win: PDA3 is tried before HZA.
        {"HZA-PDA3", DeviceType::quorbelPDA3},
    };
    for (const auto& c : cases) {
        // Comparing the text forms makes a mismatch print type names.
        EXPECT_EQ(DeviceTypeX::textForm(DeviceTypeX::fromDeviceName(QString::fromUtf8(c.name))),
                  DeviceTypeX::textForm(c.type))
            << c.name;
    }
}

TEST(DeviceTypeNames, GroupsSeriesAndTextForms) {
    int cameras = 0;
    // The loop relies on sd3 being the last enumerator and on values without gaps; a type added
    // after it would go unchecked. Each type must be either a camera or a boot loader device, and
    // only cameras imply a series.
    for (int i = 0; i <= static_cast<int>(DeviceType::sd3); ++i) {
        const auto t = static_cast<DeviceType>(i);
        EXPECT_NE(DeviceTypeX::isQuorbelCamera(t), DeviceTypeX::isBootloaderDevice(t));
        EXPECT_EQ(DeviceTypeX::impliedSeries(t).has_value(), DeviceTypeX::isQuorbelCamera(t));
        cameras += DeviceTypeX::isQuorbelCamera(t) ? 1 : 0;
    }
    // A new camera type has to raise this number.
    EXPECT_EQ(cameras, 7);
    EXPECT_EQ(DeviceTypeX::impliedSeries(DeviceType::quorbelPDBGM2), CameraSeries::uvcPdbGm2);
    EXPECT_EQ(DeviceTypeX::textForm(DeviceType::fx3Programmer), QStringLiteral("DeviceType.fx3Programmer"));
    EXPECT_EQ(CameraSeriesX::textForm(CameraSeries::uvcPda3), QStringLiteral("CameraSeries.uvcPda3"));
    // The display label may join two names with a slash, while the catalogue key is a single name
    // without the "-1CAM" part.
    EXPECT_EQ(CameraSeriesX::displayLabel(CameraSeries::uvcPdbGm2),
              QStringLiteral("UVC-PDB-GM2-1CAM / UVC-PDB-GM2"));
    EXPECT_EQ(CameraSeriesX::catalogueSeriesKey(CameraSeries::uvcPdaGm2), QStringLiteral("UVC-PDA-GM2"));
    EXPECT_FALSE(CameraSeriesX::needsSensorPreFlash(CameraSeries::hzc));
    EXPECT_TRUE(CameraSeriesX::needsSensorPreFlash(CameraSeries::hzb));
}

// A device passes the filter by vendor id 0x04B4, even with no manufacturer text, or by a
// manufacturer such as "CYPRESS Semi" in any case shown, even under vendor id 0x1234. Its type
// then comes from the product id or from keywords. "FX3 boot" under product id 0x1003 is not
// enough for a type.
TEST(DeviceScanUsbList, CypressFilterAndClassificationRules) {
    const struct {
        UsbDeviceInfo device;
        std::optional<DeviceType> expected;
    } cases[] = {
        {usbDevice(0x04B4, 0x00F3, QString(), QString(), QStringLiteral("WestBridge")), DeviceType::fx3},
        {usbDevice(0x1234, 0x0001, QStringLiteral("CYPRESS Semi"), QStringLiteral("FX3 Bootloader")),
         DeviceType::fx3},
        {usbDevice(0x04B4, 0x1003, QStringLiteral("Cypress"), QStringLiteral("FX3 boot")), std::nullopt},
        {usbDevice(0x04B4, 0x0053, QStringLiteral("Cypress"), QStringLiteral("WestBridge")), DeviceType::sd3},
        {usbDevice(0x04B4, 0x0001, QStringLiteral("Cypress"), QStringLiteral("SD3 Boot Device")),
         DeviceType::sd3},
        {usbDevice(0x04B4, 0x4720, QStringLiteral("Cypress"), QStringLiteral("WestBridge")),
         DeviceType::fx3Programmer},
        {usbDevice(0x04B4, 0x0001, QString(), QStringLiteral("fx3"), QStringLiteral("Programmer")),
         DeviceType::fx3Programmer},
        // Keywords spread over product and description still match; the manufacturer never counts.
        {usbDevice(0x04B4, 0x0001, QStringLiteral("FX3 Bootloader Inc"), QStringLiteral("Camera"),
                   QStringLiteral("Camera")),
         std::nullopt},
        // Not a Cypress device: texts alone do not let it in.
        {usbDevice(0x2BDF, 0x00F3, QStringLiteral("Zantri"), QStringLiteral("FX3 Bootloader")), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.device.description + QStringLiteral(" / ") + c.device.product).toStdString());
        const bool kept = !NativeUsbDeviceDatasourceImpl::cypressDevices({c.device}).isEmpty();
        // classify runs only on devices that the filter kept, because the texts of a foreign
        // device could match by themselves. An expected nullopt therefore covers both a device
        // filtered out and one kept without a type.
        const auto type = kept ? NativeUsbDeviceDatasourceImpl::classify(c.device) : std::nullopt;
        EXPECT_EQ(type, c.expected);
    }
}

namespace {

// The member order matters: native is built from usb, and repository from gateway and native.
// Destruction runs the other way, so the repository goes before the objects it was built on.
struct ScanRig {
    std::shared_ptr<ReconditionGateway> gateway = std::make_shared<ReconditionGateway>();
    std::shared_ptr<FakePlugwatchPlatform> usb = std::make_shared<FakePlugwatchPlatform>();
    std::shared_ptr<NativeUsbDeviceDatasourceImpl> native =
        std::make_shared<NativeUsbDeviceDatasourceImpl>(std::make_shared<Plugwatch>(usb));
    std::shared_ptr<DeviceRepositoryImpl> repository =
        std::make_shared<DeviceRepositoryImpl>(*gateway, *native);
};

// A repository whose scans wait until released.
class HeldRepository : public DeviceRepository {
public:
    int scans = 0;
    // Must be set before a held scan is awaited to its end, or the wait never finishes. The loop
    // looks at it again after each 5 ms pause.
    bool released = false;
    QCoro::Task<std::optional<DetectedDevice>> scan() override {
        // Counted before the wait, so a test can see that a scan has started while it is still
        // held.
        ++scans;
        while (!released) {
            auto pause = delay(5);
            co_await std::move(pause);
        }
        co_return DetectedDevice{DeviceType::quorbelHZB};
    }
};

}  // namespace

TEST(DeviceScanRepository, ProbesOneHandleAtATimeAndTypesTheMakerCamera) {
    ScanRig rig;
    rig.gateway->names = {QStringLiteral("Webcam (/dev/video0)"),
                          QStringLiteral("HZA-AR0144-C (/dev/video2)")};
    // Indexes start at 0, so this makes the second name, on video2, the maker camera.
    rig.gateway->makerIndexes = {1};
    const auto found = await(rig.repository->scan());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->deviceType, DeviceType::quorbelHZA);
    // Index 0 opens as handle 1, which is released before index 1 opens as handle 2. The matching
    // camera's handle is released too, so a scan leaves none open.
    EXPECT_EQ(rig.gateway->calls, (QStringList{"discover", "init(0)", "isZantri(1)", "release(1)", "init(1)",
                                               "isZantri(2)", "release(2)"}));
    EXPECT_EQ(rig.usb->calls, 0);
}

TEST(DeviceScanRepository, FallsBackToTheUsbListWhenNoMakerCamera) {
    ScanRig rig;
    rig.gateway->names = {QStringLiteral("Webcam (/dev/video0)")};
    // The root hub is not a Cypress device and is filtered out, so the result comes from the
    // second entry.
    rig.usb->devices = {usbDevice(0x1D6B, 0x0002, QStringLiteral("Linux"), QStringLiteral("root hub")),
                        usbDevice(0x04B4, 0x00F3, QString(), QString(), QStringLiteral("WestBridge"))};
    const auto found = await(rig.repository->scan());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->deviceType, DeviceType::fx3);
    EXPECT_EQ(rig.usb->calls, 1);
}

TEST(DeviceScanRepository, FailuresOfEachStageCarryTheirPrefix) {
    ScanRig sdk;
    sdk.gateway->names = {QStringLiteral("HZC (/dev/video0)")};
    // The maker check on this camera throws after its handle was opened.
    sdk.gateway->failingMakerIndexes = {0};
    try {
        await(sdk.repository->scan());
        FAIL() << "the scan did not fail";
    } catch (const UsbDeviceScanException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("SDK USB scan failed: Exception: I2C error"));
    }
    // The handle is released although the check threw. The USB list is not asked either, so an SDK
    // failure ends the scan instead of falling back.
    EXPECT_EQ(sdk.gateway->calls, (QStringList{"discover", "init(0)", "isZantri(1)", "release(1)"}));
    EXPECT_EQ(sdk.usb->calls, 0);

    // This rig names no SDK cameras, so the scan gets past the first stage and fails in the USB
    // list.
    ScanRig usb;
    usb.usb->fail = true;
    try {
        await(usb.repository->scan());
        FAIL() << "the scan did not fail";
    } catch (const UsbDeviceScanException& e) {
        EXPECT_TRUE(
            e.message().startsWith(QStringLiteral("Native USB scan failed: PlatformException(USB_ERROR")))
            << e.message().toStdString();
    }
}

TEST(DeviceScanUseCase, PublishesEveryResultAndSwallowsScanFailures) {
    EventBus bus;
    QObject context;
    std::vector<std::optional<DetectedDevice>> seen;
    // Both use cases below publish on this one bus, so seen collects the results of both.
    bus.on<DeviceScannedEvent>(
        &context, [&](std::shared_ptr<const DeviceScannedEvent> e) { seen.push_back(e->device()); });
    LogCapture logs;

    // A scan that finds nothing still publishes an event, with an empty device.
    ScanRig empty;
    ScanForDeviceUseCase scanEmpty(*empty.repository, bus);
    await(scanEmpty());
    settle();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].has_value());

    ScanRig failing;
    failing.gateway->names = {QStringLiteral("HZC (/dev/video0)")};
    failing.gateway->failingMakerIndexes = {0};
    ScanForDeviceUseCase scanFailing(*failing.repository, bus);
    // The await returns normally although the scan throws. The count stays at 1, so listeners get
    // no event for a failure, which shows only as a warning in the log.
    await(scanFailing());
    settle();
    EXPECT_EQ(seen.size(), 1u);
    const auto warning = logs.find(QStringLiteral("ScanForDeviceUseCase: scan failed"));
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->tag, QStringLiteral("DeviceScan"));
    EXPECT_EQ(warning->level, LogLevel::warning);
    EXPECT_EQ(warning->value(QStringLiteral("error")).value_or(QVariant()).toString(),
              QStringLiteral("SDK USB scan failed: Exception: I2C error"));
}

TEST(DeviceScanUseCase, AScanAskedForWhileOneRunsIsSkipped) {
    EventBus bus;
    QObject context;
    int events = 0;
    bus.on<DeviceScannedEvent>(&context, [&](std::shared_ptr<const DeviceScannedEvent>) { ++events; });
    auto repository = std::make_shared<HeldRepository>();
    ScanForDeviceUseCase scan(*repository, bus);
    // A QCoro task starts running when it is called, so the scan is already under way and held
    // before anything awaits it.
    auto first = scan();
    EXPECT_TRUE(scan.isScanning());
    // Returns while the first scan is still held. The request is dropped, not queued: the
    // repository has seen one scan, and only one event follows.
    await(scan());  // ends at once
    EXPECT_EQ(repository->scans, 1);
    repository->released = true;
    await(std::move(first));
    settle();
    EXPECT_EQ(events, 1);
    EXPECT_FALSE(scan.isScanning());
    // released is still true, so this scan ends without a pause. It shows that the running mark
    // was cleared when the first one finished.
    await(scan());  // the next tick scans again
    EXPECT_EQ(repository->scans, 2);
}
