/*
 * Runs the gateway and the scan against the simulated SDK plug-in, loaded through the plug-in host
 * and reached over the method channel. A scenario file and a small firmware file are written
 * first, then cameras are scanned, one is opened, and two flashes are started on the same handle.
 * The container has to be gone before the host is shut down, which the inner block sees to.
 */
#include <memory>
#include <optional>

#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/presentation/providers/quorbel_device_scan_provider.h"
#include "support/test_support.h"
#include "zantrisdk/zantrisdk_channel.h"
#include "zantrisdk/zantrisdk_method_channel.h"

namespace zv {
namespace {

struct FlashResult {
    QList<int> values;
    std::optional<QString> error;
};

// Stops at the first error but keeps the values read before it, so a refused flash shows up as an
// error with no values.
QCoro::Task<FlashResult> drain(EventStream<int> stream) {
    FlashResult r;
    try {
        while (auto v = co_await stream.next()) r.values.append(*v);
    } catch (const std::exception& e) {
        r.error = errorText(e);
    }
    co_return r;
}

// The gateway over the simulated SDK plug-in, end to end through the method channel.
TEST(SimulatedSdkTest, ScansTheBuiltInCamerasAndFlashesOneAtATimePerHandle) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile scenario(dir.filePath(QStringLiteral("scenario.json")));
    ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
    scenario.write(R"({"timing": {"openMs": 1, "flashMs": 60, "flashSteps": 4}})");
    // Closing writes out buffered data, so the plug-in finds the complete file. The same goes for
    // the firmware file below.
    scenario.close();
    QFile firmware(dir.filePath(QStringLiteral("sensor.bin")));
    ASSERT_TRUE(firmware.open(QIODevice::WriteOnly));
    firmware.write("ZVFW1 kind=sensor version=9.9.9\nfw");
    firmware.close();
    // Set before the plug-in is loaded, so the path is in place whenever the plug-in looks for it.
    qputenv("ZANTRISDK_SIM_CONFIG", scenario.fileName().toLocal8Bit());

    auto host = std::make_shared<PluginHost>();
    QString loadError;
    ASSERT_TRUE(host->loadPlugin(QStringLiteral("zantrisdk"), &loadError)) << loadError.toStdString();
    ZantriSDKPlatform::setInstance(
        std::make_shared<MethodChannelZantriSDK>(std::make_unique<PluginHostZantrisdkChannel>(*host)));
    {
        ProviderContainer container;
        container.overrideWith(pluginHostProvider, host);

        auto& scan = container.read(quorbelDeviceScanProvider);
        WatchToken watch = scan.watch();
        // Timers and answers run in real time here, so the test polls until the first scan has
        // arrived.
        ASSERT_TRUE(test::waitUntil([&] { return !scan.state().isLoading; }));
        ASSERT_TRUE(scan.state().devices.has_value());
        const auto devices = *scan.state().devices;
        ASSERT_EQ(devices.size(), 6);
        EXPECT_EQ(devices[0].devicePath, QStringLiteral("/dev/video0"));
        EXPECT_EQ(devices[0].fallbackDeviceName(), QStringLiteral("HZC-AR0234-C"));
        EXPECT_EQ(devices[5].devicePath, QStringLiteral("/dev/video10"));
        // The index is the position in the list and not the device number: entry 5 is
        // /dev/video10. `initDevice` takes this index.
        EXPECT_EQ(devices[5].index, 5);
        watch.reset();

        auto& gateway = container.read(quorbelDeviceDatasourceProvider);
        const ZnCameraHandle handle = test::await(gateway.initDevice(devices[5].index));
        ASSERT_TRUE(handle.isValid());
        test::await(gateway.openCamera(handle));

        // A flash starts at the call and not at the first read, so the order of these two lines
        // decides which one is refused.
        EventStream<int> first = gateway.flashSensorFirmware(handle, firmware.fileName());
        EventStream<int> second = gateway.flashSensorFirmware(handle, firmware.fileName());
        // Reading the refused stream first is fine, because the first flash buffers its progress
        // until it is read.
        const FlashResult refused = test::await(drain(second));
        const FlashResult done = test::await(drain(first));

        EXPECT_TRUE(refused.values.isEmpty());
        ASSERT_TRUE(refused.error.has_value());
        EXPECT_TRUE(refused.error->contains(QStringLiteral("FIRMWARE_OPERATION_IN_PROGRESS")))
            << refused.error->toStdString();
        EXPECT_EQ(done.error, std::nullopt);
        ASSERT_FALSE(done.values.isEmpty());
        // The number of progress values is left open; just the final 100 is required.
        EXPECT_EQ(done.values.last(), 100);

        test::await(gateway.closeCamera(handle));
        test::await(gateway.releaseHandle(handle));
    }
    host->shutdown();
}

}  // namespace
}  // namespace zv
