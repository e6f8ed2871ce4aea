/*
 * Runs device scans and firmware flashing through the plugwatch plug-in and a simulated SDK, which
 * can share one USB bus through a JSON file. The first test feeds the plug-in a hand-written file,
 * the second takes a boot loader through two flash stages until a scan reports a camera, and the
 * third finds a working camera through the SDK. The variables naming the bus file are set before
 * the plug-in or SDK is loaded. At the end the gateway, where there is one, is disposed before the
 * host shuts down.
 */
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/utils/file_utils.h"
#include "embedder/plugin_host.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/recondition_tool/data/datasources/native_usb_device_datasource.h"
#include "features/recondition_tool/data/repositories/device_repository_impl.h"
#include "features/recondition_tool/data/services/recondition_device_session_service.h"
#include "plugwatch/plugwatch.h"
#include "support/simulated_sdk_host.h"
#include "support/test_support.h"

using namespace zv;
using namespace zv::test;

namespace {

// Sets an environment variable for the life of the object.
struct ScopedEnv {
    QByteArray name;
    // The destructor unsets the variable and does not bring back a value it had before.
    ScopedEnv(const char* n, const QString& value) : name(n) { qputenv(n, value.toLocal8Bit()); }
    ~ScopedEnv() { qunsetenv(name.constData()); }
};

// A file that can't be opened gives an empty array, which makes a JSON parse of the result throw.
QByteArray scenarioFile(const char* name) {
    QFile f(QStringLiteral(ZV_SOURCE_DIR "/platform/stand_ins/zantrisdk/scenarios/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// WriteOnly truncates, so each call replaces the whole bus. The file is closed on return, before
// the next scan reads it, and a short write counts as failure.
bool writeText(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The stream is taken by value so that the coroutine frame owns it across suspensions. An empty
// optional marks its end.
QCoro::Task<QList<int>> drainProgress(EventStream<int> stream) {
    QList<int> values;
    while (true) {
        auto next = stream.next();
        const std::optional<int> v = co_await next;
        if (!v) break;
        values << *v;
    }
    co_return values;
}

}  // namespace

TEST(DeviceScanPlugwatchFile, TheRealPluginListsTheNamedFileAtEveryScan) {
    QTemporaryDir dir;
    const QString bus = dir.filePath(QStringLiteral("bus.json"));
    // Declared before the host, so the variable outlives it.
    ScopedEnv env("PLUGWATCH_DEVICES_FILE", bus);
    PluginHost host;
    QString error;
    ASSERT_TRUE(host.loadPlugin(QStringLiteral("plugwatch"), &error)) << error.toStdString();
    Plugwatch plugwatch(std::make_shared<MethodChannelPlugwatch>(&host));

    EXPECT_TRUE(await(plugwatch.listDevices()).isEmpty());  // no file yet: an empty bus

    ASSERT_TRUE(writeText(bus, R"([{"vendorId": 1204, "productId": 243, "manufacturer": "Cypress",
                                    "product": "WestBridge", "bus": 2, "address": 7},
                                   {"vendorId": 7531, "productId": 2}])"));
    const QList<UsbDeviceInfo> devices = await(plugwatch.listDevices());
    ASSERT_EQ(devices.size(), 2);
    // The file gives the ids in decimal: 1204 is 0x04B4 and 243 is 0x00F3.
    EXPECT_EQ(devices[0].vendorId, 0x04B4);
    EXPECT_EQ(devices[0].productId, 0x00F3);
    // The description joins manufacturer and product with a space, and the id is built from bus 2
    // and address 7. The second entry has neither text and gets a fixed description.
    EXPECT_EQ(devices[0].description, QStringLiteral("Cypress WestBridge"));
    EXPECT_EQ(devices[0].deviceId, QStringLiteral("bus-2_addr-7"));
    EXPECT_EQ(devices[1].description, QStringLiteral("USB Device"));
    EXPECT_EQ(NativeUsbDeviceDatasourceImpl::classify(devices[0]), DeviceType::fx3);

    // Unreadable content counts as an empty bus, not as an error, and the two devices of the
    // previous scan are not kept.
    ASSERT_TRUE(writeText(bus, "not json"));
    EXPECT_TRUE(await(plugwatch.listDevices()).isEmpty());
    host.shutdown();
}

// The simulated SDK writes its USB bus, the plugwatch plug-in reads it: a boot loader that the SDK
// does not list is found, flashed with synthetic handles and comes back as the camera.
TEST(DeviceScanSimulatedBus, AnFx3BootLoaderIsFoundFlashedAndBecomesTheCamera) {
    QTemporaryDir dir;
    const QString bus = dir.filePath(QStringLiteral("bus.json"));
    ScopedEnv sdkBus("ZANTRISDK_SIM_USB_BUS_FILE", bus);
    ScopedEnv plugBus("PLUGWATCH_DEVICES_FILE", bus);
    auto scenario = nlohmann::ordered_json::parse(scenarioFile("recondition-fx3.json").toStdString());
    // The rest of the test relies on the scenario starting with this boot loader.
    ASSERT_EQ(scenario["cameras"][0]["bootloader"], "fx3");
    // Short times keep the test quick; 200 ms for the re-enumeration lies well within the scan
    // loop at the end.
    scenario["timing"]["flashMs"] = 100;
    scenario["timing"]["reenumerateMs"] = 200;

    auto host = std::make_shared<PluginHost>();
    const QString loadError = loadSimulatedSdk(*host, dir, QByteArray::fromStdString(scenario.dump()));
    ASSERT_TRUE(loadError.isEmpty()) << loadError.toStdString();
    QString error;
    ASSERT_TRUE(host->loadPlugin(QStringLiteral("plugwatch"), &error)) << error.toStdString();

    auto gateway = std::make_shared<QuorbelDeviceDatasourceImpl>();
    // The channel holds a raw host pointer, so the host is declared first and destroyed after its
    // users.
    auto plugwatch = std::make_shared<Plugwatch>(std::make_shared<MethodChannelPlugwatch>(host.get()));
    NativeUsbDeviceDatasourceImpl native(plugwatch);
    DeviceRepositoryImpl repository(*gateway, native);

    // The SDK lists nothing at this point, so the repository can find the boot loader only through
    // the USB list.
    EXPECT_TRUE(await(gateway->discoverDevices()).isEmpty());
    auto found = await(repository.scan());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->deviceType, DeviceType::fx3);

    // The inner coroutine captures nothing and gets the pointer as a parameter, which is copied
    // into its frame. A capture would live in the lambda object, which may be gone when the
    // coroutine resumes.
    const auto countBoot = [plugwatch]() -> QCoro::Task<int> {
        return [](std::shared_ptr<Plugwatch> p) -> QCoro::Task<int> {
            auto listing = p->listDevices();
            const QList<UsbDeviceInfo> devices = co_await std::move(listing);
            int n = 0;
            for (const auto& d : NativeUsbDeviceDatasourceImpl::cypressDevices(devices))
                n += NativeUsbDeviceDatasourceImpl::classify(d) ? 1 : 0;
            co_return n;
        }(plugwatch);
    };
    ReconditionDeviceSessionService sessions(*gateway, countBoot, 1);

    // Stage 1: the programmer into RAM, through a synthetic handle; the relative path is the SDK's to
    // resolve.
    QList<int> handles;
    // Capturing by reference works because await does not return before the stream has ended, so
    // these locals are still there.
    const QList<int> stage1 = await(drainProgress(sessions.withAnyHandleStream([&](ZnCameraHandle h) {
        handles << h.value;
        return gateway->flashFX3Firmware(h, 1, QStringLiteral("driver/CyBootProgrammer.img"));
    })));
    // Progress of a negative handle has no route in the facade, so only the completion counts here.
    EXPECT_TRUE(stage1.isEmpty() || stage1.last() == 100);
    // After stage 1 the same USB list shows the device as the programmer, which stage 2 needs.
    found = await(repository.scan());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->deviceType, DeviceType::fx3Programmer);

    // Stage 2: the bridge image into SPI flash; the camera appears once it has re-enumerated.
    const QString image = FileUtils::resolveAssetPath(
        QStringLiteral("assets/firmware/uvc_kroa_firmware/stable/KROA_uvc_3.0.0.img"));
    const QList<int> stage2 = await(drainProgress(sessions.withAnyHandleStream([&](ZnCameraHandle h) {
        handles << h.value;
        return gateway->flashFX3Firmware(h, 3, image);
    })));
    EXPECT_TRUE(stage2.isEmpty() || stage2.last() == 100);
    // Each session calls its callback once. The synthetic handles are negative and count down, so
    // a first handle of -1 would be followed by -2.
    ASSERT_EQ(handles.size(), 2);
    EXPECT_LT(handles[0], 0);
    EXPECT_EQ(handles[1], handles[0] - 1);
    std::optional<DetectedDevice> camera;
    // Each attempt waits 100 ms before it scans, so the loop allows about five seconds or more. A
    // scan may still find nothing or another device type meanwhile, hence the check of both.
    for (int attempt = 0; attempt < 50 && !(camera && camera->deviceType == DeviceType::quorbelHZA);
         ++attempt) {
        await(delay(100));
        camera = await(repository.scan());
    }
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->deviceType, DeviceType::quorbelHZA);
    EXPECT_EQ(await(gateway->discoverDevices()), QStringList{QStringLiteral("HZA-AR0144-C (/dev/video0)")});
    gateway->dispose();
    host->shutdown();
}

TEST(DeviceScanSimulatedBus, AWorkingCameraIsFoundThroughTheSdk) {
    QTemporaryDir dir;
    const QString bus = dir.filePath(QStringLiteral("bus.json"));
    ScopedEnv sdkBus("ZANTRISDK_SIM_USB_BUS_FILE", bus);
    auto host = std::make_shared<PluginHost>();
    const QString loadError = loadSimulatedSdk(*host, dir, scenarioFile("recondition-camera.json"));
    ASSERT_TRUE(loadError.isEmpty()) << loadError.toStdString();
    auto gateway = std::make_shared<QuorbelDeviceDatasourceImpl>();
    // The channel has no host, so no plug-in stands behind this USB list and the camera has to
    // come from the SDK.
    auto usb = std::make_shared<Plugwatch>(std::make_shared<MethodChannelPlugwatch>(nullptr));
    NativeUsbDeviceDatasourceImpl native(usb);
    DeviceRepositoryImpl repository(*gateway, native);
    const auto found = await(repository.scan());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->deviceType, DeviceType::quorbelHZA);
    // The camera is on the simulated bus too, under the maker's ids.
    QFile written(bus);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const auto list = nlohmann::json::parse(written.readAll().toStdString());
    ASSERT_EQ(list.size(), 1u);
    // The file holds the id as a number, so 0x2560 matches 9568.
    EXPECT_EQ(list[0]["vendorId"], 0x2560);
    EXPECT_EQ(list[0]["product"], "HZA-AR0144-C");
    gateway->dispose();
    host->shutdown();
}
