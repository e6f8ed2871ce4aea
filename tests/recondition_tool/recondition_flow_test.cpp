/*
 * Runs the USB, sensor and reconnect phases of reconditioning with the real repository and session
 * service against a scripted gateway and resolver, and checks the events and SDK calls that
 * result. A test scripts a FlowRig, runs a use case to its end and then checks the event log and
 * the gateway's recorded calls, both of which keep growing over several runs on one rig. The later
 * tests call the repository directly, or destroy it or the flash service while an operation waits,
 * to pin down what a late wake-up may still touch.
 */
#include <QElapsedTimer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "core/events/event_bus.h"
#include "features/recondition_tool/data/repositories/firmware_repository_impl.h"
#include "features/recondition_tool/data/services/recondition_device_session_service.h"
#include "features/recondition_tool/data/services/sensor_firmware_flash_service.h"
#include "features/recondition_tool/domain/repositories/device_repository.h"
#include "features/recondition_tool/domain/services/recondition_firmware_resolver.h"
#include "features/recondition_tool/domain/usecases/recondition_phase_usecases.h"
#include "recondition_event_log.h"
#include "recondition_fakes.h"
#include "support/log_capture.h"
#include "support/test_support.h"

using namespace zv;
using namespace zv::test;

namespace {

const QString kUsbImage = QStringLiteral("/fw/usb/HZA_uvc.img");
const QString kOneAtATime = QStringLiteral(
    "More than one device is connected. Please connect one camera at a time for reconditioning.");

// Fixed file lists; records which handle the final candidates were asked for.
class ListResolver : public ReconditionFirmwareResolver {
public:
    // The first pre-flash path names its MCU by a TI folder; the second has no such folder and is
    // taken for NXP by its KROB name. Which of the two succeeds therefore decides which final
    // candidate is tried.
    QStringList preFlash{QStringLiteral("/fw/KROA-AR0144/TI/pre.bin"),
                         QStringLiteral("/fw/KROB-AR0144/pre.bin")};
    QStringList sensor{QStringLiteral("/fw/HZA/TI/final.bin"), QStringLiteral("/fw/HZA/NXP/final.bin")};
    std::optional<QString> usbFailure;
    // Set: the USB image and the sensor candidates wait on it; nothing of the resolver is touched
    // after the wait, so it may be gone when the answer comes.
    HangingAnswer* hold = nullptr;
    QCoro::Task<QString> resolveUsbImgPath(CameraSeries) override {
        if (usbFailure) throw PlainException(*usbFailure);
        if (HangingAnswer* h = hold) co_await h->wait();
        co_return kUsbImage;
    }
    QCoro::Task<QStringList> resolveSensorBinPaths(ZnCameraHandle, CameraSeries) override {
        const QStringList copy = sensor;
        if (HangingAnswer* h = hold) co_await h->wait();
        co_return copy;
    }
    QCoro::Task<QStringList> resolvePreFlashSensorBinPaths(CameraSeries) override {
        const QStringList copy = preFlash;
        co_return copy;
    }
};

QCoro::Task<int> countOf(int n) { co_return n; }
QCoro::Task<> nothing() { co_return; }

// The operation's error, none when it ended cleanly.
QCoro::Task<std::optional<QString>> failureOf(EventStream<int> stream) {
    // The stream is a by-value parameter and so stays alive in the coroutine while it waits.
    // Values are read and dropped; an empty optional means the stream closed, and an error leaves
    // next() as an exception and ends the loop.
    try {
        while (true) {
            auto next = stream.next();
            const std::optional<int> value = co_await next;
            if (!value) break;
        }
    } catch (...) {
        co_return errorText(std::current_exception());
    }
    co_return std::nullopt;
}

// The three phases over the real repository and session service, a scripted SDK gateway and
// a bus of their own; every pause is 1 ms.
struct FlowRig {
    // Members are built in this order and destroyed in reverse, and later ones are built from
    // earlier ones, so moving one up could use a part that does not exist yet. The gateway,
    // resolver, sessions and repository are held by pointer so that a test can reset one while the
    // rig lives on; usb and sensor must not be run after the repository was reset.
    EventBus bus;
    ReconditionEventLog events{bus};
    std::shared_ptr<ReconditionGateway> gateway = std::make_shared<ReconditionGateway>();
    std::shared_ptr<ListResolver> resolver = std::make_shared<ListResolver>();
    int bootDevices = 0;
    bool releasedMainCamera = false;
    QStringList callsAtRelease;
    // The boot device count is asked through the lambda at each call, so a test may set
    // bootDevices after the rig is built.
    std::shared_ptr<ReconditionDeviceSessionService> sessions =
        std::make_shared<ReconditionDeviceSessionService>(
            *gateway, [this] { return countOf(bootDevices); }, 1);
    // The function answering false is the test mode switch, so flashes go to the gateway; the last
    // argument is the programmer image that an FX3 gets first.
    std::shared_ptr<recondition::FirmwareRepositoryImpl> repository =
        std::make_shared<recondition::FirmwareRepositoryImpl>(
            *gateway, *resolver, *sessions, [] { return false; }, quickPauses(),
            QStringLiteral("/opt/zv/CyBootProgrammer.img"));
    StartUsbFirmwareUpdateUseCase usb{*repository, bus, [this]() -> QCoro::Task<> {
                                          releasedMainCamera = true;
                                          callsAtRelease = gateway->calls;
                                          return nothing();
                                      }};
    StartSensorFirmwareUpdateUseCase sensor{*repository, bus, 1};

    static recondition::FirmwareRepositoryImpl::Pauses quickPauses() {
        recondition::FirmwareRepositoryImpl::Pauses p;
        p.fx3Stages = 1;
        return p;
    }
    void camera(const QString& name = QStringLiteral("HZA-AR0144-C (/dev/video0)")) {
        gateway->names << name;
        // The index is that of the name just added, so a first camera gets 0 and a second gets 1.
        // formats is replaced, not extended, and keeps its single entry however many cameras are
        // added.
        gateway->makerIndexes.insert(static_cast<int>(gateway->names.size()) - 1);
        gateway->formats = {
            EncodableMap{{"width", 640}, {"height", 480}, {"format", static_cast<int>(ZnImageFormat::mjpg)}}};
    }
    void runUsb(DeviceType type, CameraSeries series) {
        await(usb(type, series));
        settle();
    }
    // The files the sensor flashes were given, in order.
    QStringList flashedSensorPaths() const {
        QStringList paths;
        for (const QString& c : gateway->callsStartingWith(QStringLiteral("sensor("))) {
            // Everything after the first comma is the path plus the closing bracket:
            // "sensor(1,/fw/a.bin)" gives "/fw/a.bin)" and then "/fw/a.bin". A comma inside the
            // path would be kept.
            paths << c.section(QLatin1Char(','), 1).chopped(1);
        }
        return paths;
    }
    void runSensor(CameraSeries series, DeviceType type = DeviceType::quorbelHZA) {
        await(sensor(type, series));
        settle();
    }
};

}  // namespace

TEST(ReconditionFlowUsb, CameraPathReleasesTheMainCameraThenFlashesInProgramMode) {
    // Both passes expect the same events: once the image is written, a close that fails does not
    // turn the phase into a failure.
    for (const bool closeFails : {false, true}) {
        SCOPED_TRACE(closeFails ? "closing fails after the flash" : "clean close");
        FlowRig rig;
        rig.camera();
        if (closeFails) rig.gateway->failing << QStringLiteral("close");
        rig.runUsb(DeviceType::quorbelHZA, CameraSeries::hza);
        EXPECT_EQ(rig.events.lines,
                  (QStringList{"UsbPhaseStartedEvent", "UsbPhaseProgressEvent 0", "UsbPhaseProgressEvent 50",
                               "UsbPhaseProgressEvent 100", "UsbPhaseCompletedEvent false"}));
        // Needed beside the next check, as callsAtRelease is also empty when the callback never
        // ran.
        EXPECT_TRUE(rig.releasedMainCamera);
        EXPECT_TRUE(rig.callsAtRelease.isEmpty())
            << "the main camera is released before anything reaches the SDK";
        const QStringList& calls = rig.gateway->calls;
        // indexOf() with an expression has to match the whole entry, hence the trailing ".*". As
        // open is at least 0, the two comparisons also prove that flash and close were found,
        // because a missing call gives -1.
        const auto open = calls.indexOf(QRegularExpression(QStringLiteral("open\\(.*")));
        const auto flash = calls.indexOf(QRegularExpression(QStringLiteral("programMode\\(.*")));
        const auto close = calls.indexOf(QRegularExpression(QStringLiteral("close\\(.*")));
        ASSERT_GE(open, 0);
        EXPECT_LT(open, flash);
        EXPECT_LT(flash, close);
        EXPECT_TRUE(calls.at(flash).endsWith(QStringLiteral(",3,") + kUsbImage + QLatin1Char(')')));
    }
}

TEST(ReconditionFlowUsb, OneDeviceAtATimeOrNothingIsWritten) {
    const struct {
        const char* name;
        int makerCameras;
        DeviceType type;
    } cases[] = {
        {"two cameras, camera path", 2, DeviceType::quorbelHZA},
        {"a camera beside an FX3 boot loader", 1, DeviceType::fx3},
        {"a camera beside an SD3 boot loader", 1, DeviceType::sd3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlowRig rig;
        for (int i = 0; i < c.makerCameras; ++i)
            rig.camera(QStringLiteral("HZA %1 (/dev/video%1)").arg(i * 2));
        // Each case adds up to two devices: two cameras and no boot device, or one camera and one
        // boot device.
        rig.bootDevices = DeviceTypeX::isBootloaderDevice(c.type) ? 1 : 0;
        rig.runUsb(c.type, CameraSeries::hza);
        EXPECT_EQ(rig.events.lines,
                  (QStringList{"UsbPhaseStartedEvent", "UsbPhaseFailedEvent " + kOneAtATime}));
        EXPECT_TRUE(rig.gateway->callsStartingWith(QStringLiteral("fx3(")).isEmpty());
        EXPECT_TRUE(rig.gateway->callsStartingWith(QStringLiteral("programMode(")).isEmpty());
        EXPECT_TRUE(rig.gateway->callsStartingWith(QStringLiteral("open(")).isEmpty());
    }
}

TEST(ReconditionFlowUsb, Fx3WritesTheInstalledProgrammerThenTheBridgeOnSyntheticHandles) {
    FlowRig rig;
    rig.bootDevices = 1;
    rig.runUsb(DeviceType::fx3, CameraSeries::hza);
    // Two flashes of 0, 50, 100 share one scale: the first is halved to 0, 25, 50 and the second
    // becomes 50, 75, 100, so 50 appears twice.
    EXPECT_EQ(rig.events.valuesOf(QStringLiteral("UsbPhaseProgressEvent")),
              (QStringList{"0", "25", "50", "50", "75", "100"}));
    // The value is needsRemoveDevice(): true after a boot loader flash, false on the camera path.
    EXPECT_EQ(rig.events.lines.last(), QStringLiteral("UsbPhaseCompletedEvent true"));
    const QStringList flashes = rig.gateway->callsStartingWith(QStringLiteral("fx3("));
    ASSERT_EQ(flashes.size(), 2);
    // The pattern demands a minus sign: these handles do not come from initDevice(), whose numbers
    // start at 1, so the two kinds cannot collide. The second stage uses the next lower number,
    // for example -2 after -1.
    const QRegularExpression shape(QStringLiteral("^fx3\\((-\\d+),(\\d),(.*)\\)$"));
    const auto first = shape.match(flashes[0]);
    const auto second = shape.match(flashes[1]);
    ASSERT_TRUE(first.hasMatch() && second.hasMatch());
    EXPECT_EQ(second.captured(1).toInt(), first.captured(1).toInt() - 1);
    EXPECT_EQ(first.captured(2), QStringLiteral("1"));
    EXPECT_EQ(first.captured(3), QStringLiteral("/opt/zv/CyBootProgrammer.img"));
    EXPECT_EQ(second.captured(2), QStringLiteral("3"));
    EXPECT_EQ(second.captured(3), kUsbImage);
}

TEST(ReconditionFlowUsb, BootDeviceTargetsAndAFailingStageTwoResolution) {
    {
        FlowRig rig;
        rig.bootDevices = 1;
        // Two runs on one rig: each writes a single image, unlike the two stages of an FX3, and
        // calls and events add up over both.
        rig.runUsb(DeviceType::sd3, CameraSeries::hzc);
        rig.runUsb(DeviceType::fx3Programmer, CameraSeries::hzc);
        const QStringList flashes = rig.gateway->callsStartingWith(QStringLiteral("fx3("));
        ASSERT_EQ(flashes.size(), 2);
        EXPECT_TRUE(
            flashes[0].endsWith(QStringLiteral(",1,") + kUsbImage + QLatin1Char(')')));  // SD3: target 1
        EXPECT_TRUE(
            flashes[1].endsWith(QStringLiteral(",3,") + kUsbImage + QLatin1Char(')')));  // programmer: SPI
        EXPECT_EQ(rig.events.valuesOf(QStringLiteral("UsbPhaseCompletedEvent")),
                  (QStringList{"true", "true"}));
    }
    FlowRig rig;
    rig.bootDevices = 1;
    rig.resolver->usbFailure = QStringLiteral("No files found in directory");
    LogCapture logs;
    rig.runUsb(DeviceType::fx3, CameraSeries::hza);
    // The programmer was already written when the bridge image turned out to be missing.
    EXPECT_EQ(rig.gateway->callsStartingWith(QStringLiteral("fx3(")).size(), 1);
    EXPECT_EQ(rig.events.lines.last(),
              QStringLiteral("UsbPhaseFailedEvent Exception: No files found in directory"));
    EXPECT_TRUE(logs.find(QStringLiteral("Failed to update FX3 device")));
}

TEST(ReconditionFlowSensor, PreFlashOnlyWhereTheSeriesNeedsItThenFlagsTwoThenZero) {
    const struct {
        CameraSeries series;
        QStringList progress;
        // Counted by the setFormat calls, one for each flashing session. hzc goes straight to the
        // final flash; uvcPda3 is pre-flashed first, which adds a second session and a second 0,
        // 50, 100.
        int streamingSessions;
    } cases[] = {
        {CameraSeries::hzc, {"0", "50", "100"}, 1},
        {CameraSeries::uvcPda3, {"0", "50", "100", "0", "50", "100"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CameraSeriesX::name(c.series).toStdString());
        FlowRig rig;
        rig.camera();
        rig.runSensor(c.series);
        EXPECT_EQ(rig.events.lines.first(), QStringLiteral("SensorPhaseStartedEvent"));
        EXPECT_EQ(rig.events.lines.last(), QStringLiteral("SensorPhaseCompletedEvent"));
        EXPECT_EQ(rig.events.valuesOf(QStringLiteral("SensorPhaseProgressEvent")), c.progress);
        EXPECT_EQ(rig.gateway->callsStartingWith(QStringLiteral("setFormat(")).size(), c.streamingSessions);
        const QStringList flags = rig.gateway->callsStartingWith(QStringLiteral("osp("));
        ASSERT_EQ(flags.size(), 2);
        // The handle number depends on how many handles were taken before, so just the flag at the
        // end is compared: 2 first, then 0.
        EXPECT_TRUE(flags[0].endsWith(QStringLiteral(",2)")));
        EXPECT_TRUE(flags[1].endsWith(QStringLiteral(",0)")));
        // Only the final session resets the camera.
        EXPECT_EQ(rig.gateway->callsStartingWith(QStringLiteral("reset(")).size(), 1);
    }
}

TEST(ReconditionFlowSensor, TiPreFlashFailingMeansNxpAndFiltersTheFinalCandidates) {
    {
        FlowRig rig;
        rig.camera();
        // With the TI image refused, the second one succeeds and marks the MCU as NXP. The final
        // list is then cut to its NXP entry, so /fw/HZA/TI/final.bin is not flashed at all.
        rig.gateway->failingPaths[rig.resolver->preFlash[0]] = QStringLiteral("MCU mismatch");
        LogCapture logs;
        rig.runSensor(CameraSeries::hza);
        EXPECT_EQ(
            rig.flashedSensorPaths(),
            (QStringList{"/fw/KROA-AR0144/TI/pre.bin", "/fw/KROB-AR0144/pre.bin", "/fw/HZA/NXP/final.bin"}));
        EXPECT_TRUE(
            logs.find(QStringLiteral("Detected MCU from pre-flash result: NXP (/fw/KROB-AR0144/pre.bin)")));
        EXPECT_EQ(rig.events.lines.last(), QStringLiteral("SensorPhaseCompletedEvent"));
    }
    // No candidate under the detected MCU: all of them are tried, in order.
    FlowRig rig;
    rig.camera();
    // Neither path has an NXP folder, so the filter finds nothing and keeps the full list. The
    // order of the setup matters: a failing path is read from this list further down, so the list
    // must be replaced first.
    rig.resolver->sensor = {QStringLiteral("/fw/HZA/TI/final.bin"), QStringLiteral("/fw/HZA/final.bin")};
    rig.gateway->failingPaths[rig.resolver->preFlash[0]] = QStringLiteral("MCU mismatch");
    rig.gateway->failingPaths[rig.resolver->sensor[0]] = QStringLiteral("MCU mismatch");
    LogCapture logs;
    rig.runSensor(CameraSeries::hza);
    EXPECT_EQ(rig.flashedSensorPaths(), (QStringList{"/fw/KROA-AR0144/TI/pre.bin", "/fw/KROB-AR0144/pre.bin",
                                                     "/fw/HZA/TI/final.bin", "/fw/HZA/final.bin"}));
    EXPECT_EQ(
        logs.withPrefix(QStringLiteral("Pre-flash detected MCU NXP, but no matching formal firmware path"))
            .size(),
        1u);
    EXPECT_EQ(rig.events.lines.last(), QStringLiteral("SensorPhaseCompletedEvent"));
}

TEST(ReconditionFlowSensor, CandidatesFailInTurnAndTheLastErrorEndsThePhase) {
    FlowRig rig;
    rig.camera();
    rig.resolver->sensor = {QStringLiteral("/fw/a.bin"), QStringLiteral("/fw/b.bin"),
                            QStringLiteral("/fw/c.bin")};
    rig.gateway->failingPaths[QStringLiteral("/fw/a.bin")] = QStringLiteral("checksum error");
    rig.gateway->failingPaths[QStringLiteral("/fw/b.bin")] = QStringLiteral("I2C timeout");
    LogCapture logs;
    rig.runSensor(CameraSeries::hzc);
    // Each attempt reports from 0 again, and the two that fail still reach 100 before their error:
    // three attempts, nine values.
    EXPECT_EQ(rig.events.valuesOf(QStringLiteral("SensorPhaseProgressEvent")),
              (QStringList{"0", "50", "100", "0", "50", "100", "0", "50", "100"}));
    EXPECT_EQ(logs.withPrefix(QStringLiteral("Flashing sensor firmware attempt ")).size(), 3u);
    EXPECT_EQ(logs.withPrefix(QStringLiteral("Flashing failed on path ")).size(), 2u);
    EXPECT_EQ(rig.events.lines.last(), QStringLiteral("SensorPhaseCompletedEvent"));

    rig.events.lines.clear();
    // Now all three fail, and the event carries the error of the third, not of the first.
    rig.gateway->failingPaths[QStringLiteral("/fw/c.bin")] = QStringLiteral("sensor not responding");
    rig.runSensor(CameraSeries::hzc);
    EXPECT_EQ(rig.events.lines.last(),
              QStringLiteral("SensorPhaseFailedEvent Exception: sensor not responding"));
    // The gateway's calls were not cleared along with the events, so these two are the first run's
    // and the second run added none.
    EXPECT_EQ(rig.gateway->callsStartingWith(QStringLiteral("osp(")).size(), 2)
        << "no flags after a failed flash";
}

TEST(ReconditionFlowSensor, RefusedForABootLoaderAndFailsWithTheBareMessageWithoutACamera) {
    FlowRig rig;
    // The device type is checked before the phase starts, so there is no started event.
    rig.runSensor(CameraSeries::hza, DeviceType::fx3);
    EXPECT_EQ(rig.events.lines, (QStringList{"SensorPhaseFailedEvent Not a Quorbel camera: DeviceType.fx3"}));
    rig.events.lines.clear();
    // Listed by discovery but not in makerIndexes, so it does not count as a camera of the maker.
    // Here the phase does start, and the message comes without "Exception: " in front.
    rig.gateway->names << QStringLiteral("Webcam (/dev/video0)");
    rig.runSensor(CameraSeries::hzc);
    EXPECT_EQ(rig.events.lines,
              (QStringList{"SensorPhaseStartedEvent", "SensorPhaseFailedEvent No Zantri camera found"}));
}

namespace {

// Answers scans from a script, one entry per attempt; past its end, nothing.
class ScriptedDevices : public DeviceRepository {
public:
    // An empty entry is a scan that finds nothing, the same as a scan past the end; a boot loader
    // type is a found device that is not yet a camera.
    QList<std::optional<DeviceType>> script;
    int scans = 0;
    QCoro::Task<std::optional<DetectedDevice>> scan() override {
        const int i = scans++;
        if (i < script.size() && script[i]) co_return DetectedDevice{*script[i]};
        co_return std::nullopt;
    }
};

}  // namespace

TEST(ReconditionFlowReconnect, FirstCameraOrTheLastScanDecides) {
    // script feeds the scans, makerCameras the gateway on which the repository looks for cameras.
    // A boot loader seen early does not end the waiting: with programmer, nothing, camera it takes
    // three scans. On the last scan it does decide, as with 29 empty entries followed by an SD3. A
    // second camera is refused even though the scan itself reported just one.
    const struct {
        const char* name;
        QList<std::optional<DeviceType>> script;
        int makerCameras;
        QString outcome;
        int scans;
    } cases[] = {
        {"back on attempt 1", {DeviceType::quorbelHZA}, 1, "ReconnectionDetectedEvent quorbelHZA", 1},
        {"boot loader first, camera third",
         {DeviceType::fx3Programmer, std::nullopt, DeviceType::quorbelPDB3},
         1,
         "ReconnectionDetectedEvent quorbelPDB3",
         3},
        {"30th scan sees the SD3", QList<std::optional<DeviceType>>(29, std::nullopt) << DeviceType::sd3, 0,
         "ReconnectionFailedEvent UVC Firmware update completed, but camera switch is incorrect. Please "
         "check the "
         "camera switch and try again.",
         30},
        {"nothing at all", {}, 0, "ReconnectionFailedEvent No Quorbel camera detected after 30 attempts", 30},
        {"two cameras come back", {DeviceType::quorbelHZA}, 2, "ReconnectionFailedEvent " + kOneAtATime, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlowRig rig;
        for (int i = 0; i < c.makerCameras; ++i)
            rig.camera(QStringLiteral("HZA %1 (/dev/video%1)").arg(i * 2));
        auto devices = std::make_shared<ScriptedDevices>();
        devices->script = c.script;
        // 30 is the scan limit that the failure text quotes; the other two values keep the waits
        // short.
        ReconnectDeviceUseCase reconnect(*devices, *rig.repository, rig.bus, {1, 1, 30});
        await(reconnect());
        settle();
        EXPECT_EQ(rig.events.lines, QStringList{c.outcome});
        EXPECT_EQ(devices->scans, c.scans);
    }
}

TEST(ReconditionFlowReconnect, WaitsTwoSecondsBeforeTheFirstScan) {
    FlowRig rig;
    rig.camera();
    auto devices = std::make_shared<ScriptedDevices>();
    devices->script = {DeviceType::quorbelHZA};
    ReconnectDeviceUseCase reconnect(*devices, *rig.repository, rig.bus);  // the documented timing
    QElapsedTimer clock;
    clock.start();
    await(reconnect());
    // A lower bound only, so a slow machine does not fail it. With a single scan made, none of the
    // time can come from a pause between scans.
    EXPECT_GE(clock.elapsed(), 2000);
    EXPECT_EQ(devices->scans, 1);
}

TEST(ReconditionFlowRepository, McuFromThePreFlashPathAndTheFilter) {
    using R = recondition::FirmwareRepositoryImpl;
    // Folders are compared whole and without regard to case, with either kind of slash: "ti"
    // counts, "tiny" does not. Without an MCU folder the KROB name decides, and a path that offers
    // neither gives no MCU.
    EXPECT_EQ(R::mcuFromPreFlashPath(QStringLiteral("C:\\fw\\kroa\\ti\\x.bin")), QStringLiteral("TI"));
    EXPECT_EQ(R::mcuFromPreFlashPath(QStringLiteral("/fw/x/nxp/x.bin")), QStringLiteral("NXP"));
    EXPECT_EQ(R::mcuFromPreFlashPath(QStringLiteral("/fw/KROB-AR0144/stable/x.bin")), QStringLiteral("NXP"));
    EXPECT_EQ(R::mcuFromPreFlashPath(QStringLiteral("/fw/tiny/x.bin")), std::nullopt);
    EXPECT_EQ(R::mcuFromPreFlashPath(std::nullopt), std::nullopt);
    const QStringList all{QStringLiteral("/a/TI/x.bin"), QStringLiteral("/a/nxp/x.bin")};
    // Keeps the paths of the detected MCU. Where none match, or no MCU was detected, the list
    // comes back unchanged and not empty, so there is still something to flash.
    EXPECT_EQ(R::filterByDetectedMcu(all, QStringLiteral("NXP")),
              QStringList{QStringLiteral("/a/nxp/x.bin")});
    EXPECT_EQ(R::filterByDetectedMcu({QStringLiteral("/a/x.bin")}, QStringLiteral("TI")),
              QStringList{QStringLiteral("/a/x.bin")});
    EXPECT_EQ(R::filterByDetectedMcu(all, std::nullopt), all);
}

TEST(ReconditionFlowRepository, TestModeSimulatesTheCameraFlashesButNotTheBootLoaders) {
    FlowRig rig;
    rig.camera();
    // Captured by reference, so it has to be declared before the repository that asks for it and
    // outlive it.
    bool testMode = true;
    recondition::FirmwareRepositoryImpl::Pauses pauses;
    pauses.fx3Stages = 1;
    pauses.simulatedUsbStep = 0;
    pauses.simulatedPreFlashStep = 0;
    pauses.simulatedSensorWait = 1;
    pauses.simulatedSensorStep = 0;
    auto repository = std::make_shared<recondition::FirmwareRepositoryImpl>(
        *rig.gateway, *rig.resolver, *rig.sessions, [&testMode] { return testMode; }, pauses,
        QStringLiteral("/p.img"));
    StartUsbFirmwareUpdateUseCase usb(*repository, rig.bus);
    StartSensorFirmwareUpdateUseCase sensor(*repository, rig.bus, 1);
    await(usb(DeviceType::quorbelHZA, CameraSeries::hza));
    await(sensor(DeviceType::quorbelHZA, CameraSeries::hza));
    settle();
    QStringList ramp;
    for (int i = 0; i <= 100; ++i) ramp << QString::number(i);
    EXPECT_EQ(rig.events.valuesOf(QStringLiteral("UsbPhaseProgressEvent")), ramp);
    EXPECT_EQ(rig.events.valuesOf(QStringLiteral("SensorPhaseProgressEvent")),
              ramp + ramp);  // pre-flash, final
    EXPECT_TRUE(rig.gateway->callsStartingWith(QStringLiteral("programMode(")).isEmpty());
    EXPECT_TRUE(rig.gateway->callsStartingWith(QStringLiteral("sensor(")).isEmpty());
    EXPECT_TRUE(rig.gateway->callsStartingWith(QStringLiteral("open(")).size() >= 2)
        << "sessions still open the camera";
    EXPECT_EQ(rig.gateway->callsStartingWith(QStringLiteral("osp(")).size(), 2)
        << "the flags are still written";

    // A boot loader is flashed for real even in test mode.
    rig.gateway->names.clear();
    // The camera was taken off the list first, as one camera plus one boot device would be refused
    // as more than one.
    rig.bootDevices = 1;
    await(usb(DeviceType::sd3, CameraSeries::hzc));
    EXPECT_EQ(rig.gateway->callsStartingWith(QStringLiteral("fx3(")).size(), 1);
}

// An operation waiting on the resolver when the repository goes with its container: it wakes to
// parts it may no longer reach, writes nothing and fails (the address sanitizer sees a call through
// the freed session service). The gateway stays, as the SDK that outlives the container does: the
// camera's handle is still given back through it.
TEST(ReconditionFlowRepository, AnOperationWakingAfterTheRepositoryWentReachesNothingItBorrowed) {
    const struct {
        const char* what;
        EventStream<int> (recondition::FirmwareRepositoryImpl::*operation)(CameraSeries);
    } cases[] = {
        {"the bridge image", &recondition::FirmwareRepositoryImpl::updateUsbFirmware},
        {"the sensor candidates",
         &recondition::FirmwareRepositoryImpl::updateQuorbelUsbCameraSensorFirmwareAutoPath},
    };
    for (const auto& c : cases) {
        for (const bool servicesGoToo : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << c.what << (servicesGoToo ? ", the sessions and resolver gone too" : ""));
            FlowRig rig;
            rig.camera();
            HangingAnswer resolving;
            rig.resolver->hold = &resolving;
            auto failing = failureOf(((*rig.repository).*c.operation)(CameraSeries::hza));
            // The operation must be parked in the resolver before the repository is destroyed,
            // otherwise nothing would be left to wake up.
            ASSERT_TRUE(waitUntil([&] { return resolving.waiting() == 1; }));
            rig.repository.reset();
            if (servicesGoToo) {
                rig.sessions.reset();
                rig.resolver.reset();
            }
            // Released after the resets, so the operation resumes with the repository, and in the
            // second pass also the sessions and resolver, already destroyed.
            resolving.release();
            EXPECT_EQ(await(std::move(failing)),
                      QStringLiteral("Bad state: The recondition firmware repository is gone"));
            for (const char* written : {"programMode(", "sensor(", "osp("}) {
                EXPECT_EQ(rig.gateway->callsStartingWith(QString::fromLatin1(written)), QStringList{});
            }
            const auto handlesGivenBack = [&] {
                // Equal counts mean that the handles taken were given back. This is polled, as the
                // release may come after the operation has already reported its failure.
                return rig.gateway->callsStartingWith(QStringLiteral("init(")).size() ==
                       rig.gateway->callsStartingWith(QStringLiteral("release(")).size();
            };
            EXPECT_TRUE(waitUntil(handlesGivenBack))
                << rig.gateway->calls.join(QLatin1Char(' ')).toStdString();
        }
    }
}

// The service goes while its first image is being written: the flash wakes to the camera's refusal
// and tries no further image through the gateway it borrowed.
TEST(ReconditionFlowSensor, AFlashEndingAfterItsServiceWentTriesNoFurtherImage) {
    // Each flash runs until the test ends it.
    class HeldFlashes : public ReconditionGateway {
    public:
        // The list and the caller hold copies of one stream that share its state, so an error
        // added to the entry here ends the flash being read.
        QList<EventStream<int>> flashes;
        EventStream<int> flashSensorFirmware(ZnCameraHandle h, QString path) override {
            calls << QStringLiteral("sensor(%1,%2)").arg(h.value).arg(path);
            flashes << EventStream<int>();
            return flashes.last();
        }
    };
    HeldFlashes gateway;
    auto service = std::make_unique<SensorFirmwareFlashService>(gateway);
    auto failing = failureOf(service->flashWithFallback(
        {QStringLiteral("/fw/TI/final.bin"), QStringLiteral("/fw/NXP/final.bin")}, ZnCameraHandle{4}));
    ASSERT_EQ(gateway.flashes.size(), 1);
    // The service has to go before the error arrives. With the service still alive, the error
    // would make it move on to the NXP image.
    service.reset();
    gateway.flashes.first().addError(PlainException(QStringLiteral("wrong MCU")));
    EXPECT_EQ(await(std::move(failing)),
              QStringLiteral("Bad state: The sensor firmware flash service is gone"));
    EXPECT_EQ(gateway.callsStartingWith(QStringLiteral("sensor(")),
              QStringList{"sensor(4,/fw/TI/final.bin)"});
}
