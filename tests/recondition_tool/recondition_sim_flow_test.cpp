/*
 * Runs the recondition flow end to end, with a simulated SDK loaded into a real plugin host in
 * place of a camera. The first test starts from a boot loader on a fake USB bus and lets the
 * notifier scan, flash over USB, reconnect and flash the sensor, then reads the SDK's write log to
 * see which files and handles were used. The second leaves the notifier out, breaks one SDK call
 * through the scenario and runs a single phase use case to check the failure event and the
 * released camera. Scenario edits and environment variables have to be in place before the SDK is
 * loaded. Both tests dispose the gateway before they shut the host down.
 */
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/events/event_bus.h"
#include "embedder/plugin_host.h"
#include "features/firmware_management/domain/services/firmware_flash_step_limit.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/recondition_tool/data/datasources/native_usb_device_datasource.h"
#include "features/recondition_tool/data/repositories/device_repository_impl.h"
#include "features/recondition_tool/data/repositories/firmware_repository_impl.h"
#include "features/recondition_tool/data/services/bundled_recondition_firmware_source.h"
#include "features/recondition_tool/data/services/recondition_device_session_service.h"
#include "features/recondition_tool/domain/services/recondition_camera_series_policy.h"
#include "features/recondition_tool/domain/services/recondition_firmware_resolver.h"
#include "features/recondition_tool/domain/usecases/recondition_phase_usecases.h"
#include "features/recondition_tool/domain/usecases/scan_for_device_usecase.h"
#include "features/recondition_tool/presentation/providers/recondition_notifier.h"
#include "frame_stats.h"
#include "plugwatch/plugwatch.h"
#include "recondition_event_log.h"
#include "support/simulated_sdk_host.h"
#include "support/test_support.h"

using namespace zv;
using namespace zv::test;

namespace {

// Sets an environment variable for as long as the object lives. The destructor unsets the variable
// and does not put an earlier value back.
struct SimEnv {
    // An own copy of the name, because the destructor needs it again after the constructor's
    // argument may be gone.
    QByteArray name;
    SimEnv(const char* n, const QString& value) : name(n) { qputenv(n, value.toLocal8Bit()); }
    ~SimEnv() { qunsetenv(name.constData()); }
};

// The shipped files only: the catalogue is covered by the resolver's own tests.
class ShippedFilesResolver : public ReconditionFirmwareResolver {
public:
    // Has to stay above `shipped`: members are initialised in declaration order and `shipped` is
    // built from this policy.
    const ReconditionCameraSeriesPolicy policy{};
    BundledReconditionFirmwareSource shipped{policy};
    QCoro::Task<QString> resolveUsbImgPath(CameraSeries series) override {
        return shipped.resolveUsbImgPath(series);
    }
    // Ignores the handle and the series and passes fixed names on, so the answer does not depend
    // on what the simulated camera reports about itself.
    QCoro::Task<QStringList> resolveSensorBinPaths(ZnCameraHandle, CameraSeries) override {
        return shipped.resolveSensorBinPaths({QStringLiteral("TI"), QStringLiteral("NXP")},
                                             QStringLiteral("HZA-AR0144"));
    }
    QCoro::Task<QStringList> resolvePreFlashSensorBinPaths(CameraSeries series) override {
        return shipped.resolvePreFlashSensorBinPaths(series);
    }
};

// Counts the listed USB devices that pass the Cypress filter and that `classify` also recognises;
// a device that passes only the filter adds 0. The pointer is taken by value so that the coroutine
// frame keeps the `Plugwatch` alive while the listing is awaited.
QCoro::Task<int> bootDevicesOn(std::shared_ptr<Plugwatch> plugwatch) {
    auto listing = plugwatch->listDevices();
    const QList<UsbDeviceInfo> devices = co_await std::move(listing);
    int n = 0;
    for (const auto& d : NativeUsbDeviceDatasourceImpl::cypressDevices(devices)) {
        n += NativeUsbDeviceDatasourceImpl::classify(d) ? 1 : 0;
    }
    co_return n;
}

// Gives an empty array when the file cannot be opened. Parsing that as JSON throws, so a missing
// scenario ends the test at the parse and not later with an odd state.
QByteArray simScenarioFile(const char* name) {
    QFile f(QStringLiteral(ZV_SOURCE_DIR "/platform/stand_ins/zantrisdk/scenarios/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// The whole recondition of an FX3 boot loader through the state holder, the real use cases and
// repository, the simulated SDK and its USB bus, on short pauses.
TEST(ReconditionFlowSimulatedSdk, Fx3BootLoaderBecomesAFlashedCamera) {
    // Declared first so that it is destroyed last: the bus file and the write log lie in this
    // directory while the objects below are still alive.
    QTemporaryDir dir;
    const QString bus = dir.filePath(QStringLiteral("bus.json"));
    const QString writeLog = dir.filePath(QStringLiteral("writes.jsonl"));
    // Both variables name the same file, so the SDK and plugwatch see one and the same USB bus. If
    // they differed, the SDK's discovery and the boot device count could contradict each other.
    SimEnv sdkBus("ZANTRISDK_SIM_USB_BUS_FILE", bus);
    SimEnv plugBus("PLUGWATCH_DEVICES_FILE", bus);
    auto scenario = nlohmann::ordered_json::parse(simScenarioFile("recondition-fx3.json").toStdString());
    // Short simulated times keep the run well inside the waits of 5, 10 and 20 seconds used below.
    scenario["timing"]["flashMs"] = 100;
    scenario["timing"]["reenumerateMs"] = 300;
    scenario["writeLog"] = writeLog.toStdString();
    auto host = std::make_shared<PluginHost>();
    // The scenario is turned into text here, so changes made to the JSON object after this call
    // would not reach the SDK.
    const QString loadError = loadSimulatedSdk(*host, dir, QByteArray::fromStdString(scenario.dump()));
    ASSERT_TRUE(loadError.isEmpty()) << loadError.toStdString();
    QString error;
    ASSERT_TRUE(host->loadPlugin(QStringLiteral("plugwatch"), &error)) << error.toStdString();

    EventBus events;
    auto gateway = std::make_shared<QuorbelDeviceDatasourceImpl>();
    auto plugwatch = std::make_shared<Plugwatch>(std::make_shared<MethodChannelPlugwatch>(host.get()));
    auto native = std::make_shared<NativeUsbDeviceDatasourceImpl>(plugwatch);
    // The constructors from here on are given dereferenced pointers. The shared pointers in this
    // scope are what keeps those objects alive until the test ends.
    auto devices = std::make_shared<DeviceRepositoryImpl>(*gateway, *native);
    // The lambda holds its own reference to `plugwatch` and hands a copy to the coroutine, so the
    // count does not lean on the local variable.
    auto sessions = std::make_shared<ReconditionDeviceSessionService>(
        *gateway, [plugwatch] { return bootDevicesOn(plugwatch); }, 1);
    recondition::FirmwareRepositoryImpl::Pauses pauses;
    pauses.fx3Stages = 10;
    auto shipped = std::make_shared<ShippedFilesResolver>();
    auto firmware = std::make_shared<recondition::FirmwareRepositoryImpl>(
        *gateway, *shipped, *sessions, [] { return false; }, pauses);
    auto scan = std::make_shared<ScanForDeviceUseCase>(*devices, events);
    auto usb = std::make_shared<StartUsbFirmwareUpdateUseCase>(*firmware, events);
    auto reconnect = std::make_shared<ReconnectDeviceUseCase>(*devices, *firmware, events,
                                                              ReconnectDeviceUseCase::Timing{50, 100, 30});
    auto sensor = std::make_shared<StartSensorFirmwareUpdateUseCase>(*firmware, events, 10);

    ReconditionNotifierDependencies deps;
    deps.bus = &events;
    // Each lambda captures its use case's shared pointer by value, so the notifier's callbacks
    // co-own the use cases they start.
    deps.scan = [scan] { return (*scan)(); };
    deps.startUsbUpdate = [usb](DeviceType t, CameraSeries s) { return (*usb)(t, s); };
    deps.reconnect = [reconnect] { return (*reconnect)(); };
    deps.startSensorUpdate = [sensor](DeviceType t, CameraSeries s) { return (*sensor)(t, s); };
    deps.scanIntervalMs = 60;
    deps.checkingSensorPauseMs = 20;
    ReconditionNotifier notifier(std::move(deps));
    // Progress states are soon replaced by the next one, so the listener collects their values for
    // the checks made after the phase is over.
    QList<int> usbProgress;
    QList<int> sensorProgress;
    notifier.listen(&notifier, [&](const ReconditionState&, const ReconditionState& s) {
        // `get_if` gives null when the state is another alternative, so changes to other states
        // leave both lists alone.
        if (const auto* u = std::get_if<ReconditionUsbUpdating>(&s)) usbProgress << u->progress;
        if (const auto* u = std::get_if<ReconditionSensorUpdating>(&s)) sensorProgress << u->progress;
    });

    // The test never starts a scan itself; the notifier has to get to the ready state through
    // `deps.scan`.
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<ReconditionReady>(notifier.state()); }, 5000));
    // The detected device comes with series hzc. The test then selects hza, so finding hza in the
    // later waiting state shows that the selection, not the initial series, was carried through.
    EXPECT_EQ(notifier.state(),
              ReconditionState(ReconditionReady{DetectedDevice{DeviceType::fx3}, CameraSeries::hzc}));
    notifier.selectSeries(CameraSeries::hza);
    notifier.startUpdateOrContinue();
    // Waits for the USB state to end, not for one result, so a failure shows up at once with its
    // text. This relies on `startUpdateOrContinue` having entered that state already: if the state
    // were still ready, the wait would end immediately and the next assertion would fail.
    ASSERT_TRUE(
        waitUntil([&] { return !std::holds_alternative<ReconditionUsbUpdating>(notifier.state()); }, 10000));
    ASSERT_EQ(notifier.state(), ReconditionState(ReconditionWaitingRemovingDevice{CameraSeries::hza}))
        << reconditionStateText(notifier.state()).toStdString();
    // The progress of both synthetic-handle stages reached the state: 0-50, then 50-100.
    EXPECT_TRUE(usbProgress.contains(25));
    // A stage that is half done counts for 25 points: 50 / 2 = 25 in the first stage and 50 + 50 /
    // 2 = 75 in the second.
    EXPECT_TRUE(usbProgress.contains(75));
    EXPECT_EQ(usbProgress.last(), 100);
    // Repeated values are allowed, but a second stage that started again from 0 would break the
    // order.
    EXPECT_TRUE(std::is_sorted(usbProgress.begin(), usbProgress.end()));

    // The call that started the USB phase now continues from the waiting state. Reconnecting and
    // the sensor phase follow without further input from the test.
    notifier.startUpdateOrContinue();
    // Failure ends the wait as well, so a broken run reports its state text instead of using up
    // the 20 seconds.
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::holds_alternative<ReconditionSuccess>(notifier.state()) ||
                   std::holds_alternative<ReconditionFailure>(notifier.state());
        },
        20000));
    ASSERT_EQ(notifier.state(), ReconditionState(ReconditionSuccess{}))
        << reconditionStateText(notifier.state()).toStdString();
    EXPECT_TRUE(sensorProgress.contains(50));

    QFile log(writeLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QList<nlohmann::json> writes;
    for (const QByteArray& line : log.readAll().split('\n')) {
        // The split leaves an empty piece after a final newline, and parsing an empty string would
        // throw.
        if (!line.trimmed().isEmpty()) writes << nlohmann::json::parse(line.toStdString());
    }
    // An assertion that stops the test, because the checks below index the list directly. It is a
    // lower bound, so more sensor writes are accepted.
    ASSERT_GE(writes.size(), 4);  // programmer, bridge, pre-flash, final sensor image
    // The simulated boot loader takes the programmer only at target 1 and the bridge only at 3, so
    // reaching success already proves the targets; the log shows the files and handles.
    const auto file = [&](int i) { return QString::fromStdString(writes[i]["file"].get<std::string>()); };
    EXPECT_EQ(writes[0]["target"], "fx3_upgrade");
    EXPECT_TRUE(file(0).startsWith(QLatin1Char('/')) &&
                file(0).endsWith(QStringLiteral("driver/CyBootProgrammer.img")))
        << "the programmer is handed over as an absolute path: " << file(0).toStdString();
    EXPECT_EQ(writes[1]["target"], "fx3_upgrade");
    EXPECT_TRUE(file(1).endsWith(QStringLiteral("KROA_uvc_3.0.0.img"))) << file(1).toStdString();
    EXPECT_EQ(writes[2]["target"], "sensor_upgrade");
    EXPECT_TRUE(file(2).contains(QStringLiteral("/TI/"))) << "the TI pre-flash image fits the TI board";
    const int first = writes[0]["handle"].get<int>();
    // A negative value marks a synthetic handle, and the second stage takes the next lower one: if
    // the first were -5, the second would have to be -6.
    EXPECT_LT(first, 0);
    EXPECT_EQ(writes[1]["handle"].get<int>(), first - 1);
    EXPECT_GE(writes[2]["handle"].get<int>(), 0) << "the sensor is written through the camera's own handle";
    // The gateway is disposed while the SDK's host is still running; the host goes last.
    gateway->dispose();
    host->shutdown();
}

// A flash of either phase that the camera stops reporting on (the simulated SDK's stall and
// missing-completion knobs) fails its phase after the flash step limit with a text naming it, and
// the camera the phase opened is closed and its handle released.
TEST(ReconditionFlowSimulatedSdk, ASilentFlashFailsItsPhaseAndReleasesTheCamera) {
    // `method` is the SDK call to break and `fault` the JSON put under its name. `usbPhase`
    // chooses the use case to run, and `failureEvent` is the event looked up in the log.
    struct Case {
        const char* what;
        const char* method;
        nlohmann::ordered_json fault;
        bool usbPhase;
        const char* failureEvent;
    };
    const std::vector<Case> cases{
        {"bridge progress stops",
         "upgradeUSBFirmwareWithProgramMode",
         {{"stallAtProgress", 30}},
         true,
         "UsbPhaseFailedEvent"},
        {"sensor flash never completes",
         "upgradeSensorFW",
         {{"noCompletion", true}},
         false,
         "SensorPhaseFailedEvent"},
    };
    // Well above the simulated flash time of 100 ms, so it is the injected silence that trips the
    // limit. The 400 also appears in the expected failure text, so the two must change together.
    const FirmwareFlashStepLimit limit{400};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        auto scenario =
            nlohmann::ordered_json::parse(simScenarioFile("recondition-camera.json").toStdString());
        scenario["timing"]["flashMs"] = 100;
        scenario["timing"]["openMs"] = 1;
        // The fault is keyed by method name on the first camera, so only that call misbehaves and
        // the steps before it run normally.
        scenario["cameras"][0]["faults"][c.method] = c.fault;
        auto host = std::make_shared<PluginHost>();
        const QString loadError = loadSimulatedSdk(*host, dir, QByteArray::fromStdString(scenario.dump()));
        ASSERT_TRUE(loadError.isEmpty()) << loadError.toStdString();
        // The function is looked up in the loaded plugin at run time, so it can be used only after
        // loading has succeeded; null means the symbol was not found.
        auto handleStats = reinterpret_cast<ZantrisdkSimHandleStatsFn>(
            host->resolveSymbol(QStringLiteral("zantrisdk"), "zantrisdk_sim_handle_stats"));
        ASSERT_NE(handleStats, nullptr);

        EventBus events;
        ReconditionEventLog log(events);
        auto gateway = std::make_shared<QuorbelDeviceDatasourceImpl>();
        // The boot device count is fixed at 0, as this scenario starts from a camera. The inner
        // coroutine lambda captures nothing, so its body reads nothing from the temporary closure
        // once the call has returned.
        auto sessions = std::make_shared<ReconditionDeviceSessionService>(
            *gateway, [] { return []() -> QCoro::Task<int> { co_return 0; }(); }, 1);
        recondition::FirmwareRepositoryImpl::Pauses pauses;
        pauses.fx3Stages = 10;
        auto shipped = std::make_shared<ShippedFilesResolver>();
        auto firmware = std::make_shared<recondition::FirmwareRepositoryImpl>(
            *gateway, *shipped, *sessions, [] { return false; }, pauses);
        if (c.usbPhase) {
            // The use case lives only in this branch, so the phase has to be awaited before the
            // scope closes.
            StartUsbFirmwareUpdateUseCase usb(*firmware, events, {}, limit);
            await(usb(DeviceType::quorbelHZA, CameraSeries::hza), 10000);
        } else {
            StartSensorFirmwareUpdateUseCase sensor(*firmware, events, 10, limit);
            await(sensor(DeviceType::quorbelHZA, CameraSeries::hza), 10000);
        }
        // The bus hands its events over on the event loop, after the phase has ended.
        EXPECT_TRUE(waitUntil([&] { return !log.valuesOf(QString::fromLatin1(c.failureEvent)).isEmpty(); }));
        // Comparing with a list of one entry also shows that the failure was reported exactly
        // once.
        EXPECT_EQ(log.valuesOf(QString::fromLatin1(c.failureEvent)),
                  QStringList{QStringLiteral(
                      "The camera reported no flash progress for 400 ms; the update was given up.")})
            << log.lines.join(QLatin1Char('\n')).toStdString();
        ZantrisdkSimHandleStats stats{};
        // Polled, because the closing and releasing may finish after the failure event. Both
        // counts must be 0 in the same reading: a camera that was closed but whose handle was kept
        // would still fail.
        const bool released = waitUntil(
            [&] {
                handleStats(&stats);
                return stats.liveHandles == 0 && stats.openCameras == 0;
            },
            5000);
        EXPECT_TRUE(released) << stats.liveHandles << " handles, " << stats.openCameras << " open";
        // Each case loads its own host and SDK, so both are taken down before the next iteration
        // starts.
        gateway->dispose();
        host->shutdown();
    }
}
