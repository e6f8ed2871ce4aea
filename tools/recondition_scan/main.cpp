// Scans for the device the recondition tool would work on, through the camera SDK plug-in and the
// plugwatch plug-in, and prints it with the built-in firmware of its series.
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "embedder/plugin_host.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/recondition_tool/data/datasources/native_usb_device_datasource.h"
#include "features/recondition_tool/data/repositories/device_repository_impl.h"
#include "features/recondition_tool/data/services/bundled_recondition_firmware_source.h"
#include "features/recondition_tool/domain/services/recondition_camera_series_policy.h"
#include "plugwatch/plugwatch.h"
#include "zantrisdk/zantrisdk_channel.h"
#include "zantrisdk/zantrisdk_method_channel.h"

namespace {

void print(const QString& line) { std::printf("%s\n", line.toUtf8().constData()); }

// Lists what the SDK finds, then lets the repository choose one device and prints its type, series
// and firmware paths. Finding no device is a normal result with exit code 0; an exception gives 1.
QCoro::Task<int> run(zv::PluginHost* host, QString series) {
    try {
        auto gateway = std::make_shared<zv::QuorbelDeviceDatasourceImpl>();
        auto plugwatch = std::make_shared<zv::Plugwatch>(std::make_shared<zv::MethodChannelPlugwatch>(host));
        zv::NativeUsbDeviceDatasourceImpl native(plugwatch);
        // Built on the gateway that also gives the listing below, with the USB list as its second
        // source.
        zv::DeviceRepositoryImpl repository(*gateway, native);
        auto discovery = gateway->discoverDevices();
        const QStringList names = co_await std::move(discovery);
        print(QStringLiteral("SDK discovery: %1 device(s)").arg(names.size()));
        for (const QString& n : names) print(QStringLiteral("  ") + n);
        auto scanning = repository.scan();
        const std::optional<zv::DetectedDevice> found = co_await std::move(scanning);
        if (!found) {
            print(QStringLiteral("Detected: none"));
            gateway->dispose();
            co_return 0;
        }
        print(QStringLiteral("Detected: ") + zv::DeviceTypeX::textForm(found->deviceType));
        // A type that implies its series needs no option. A boot loader does not tell which series
        // it belongs to, so chosen can stay empty here.
        std::optional<zv::CameraSeries> chosen = zv::DeviceTypeX::impliedSeries(found->deviceType);
        // A series named on the command line replaces even an implied one: with hza given, chosen
        // ends as the enumerator of that name. A name that matches none changes nothing. The loop
        // relies on the enumerators being numbered without gaps and on uvcPdbGm2 being the last,
        // so one added after it would not be found.
        for (int s = 0; s <= static_cast<int>(zv::CameraSeries::uvcPdbGm2); ++s) {
            if (zv::CameraSeriesX::name(static_cast<zv::CameraSeries>(s)) == series)
                chosen = static_cast<zv::CameraSeries>(s);
        }
        if (chosen) {
            const zv::ReconditionCameraSeriesPolicy policy{};
            zv::BundledReconditionFirmwareSource bundled(policy);
            print(QStringLiteral("Series: ") + zv::CameraSeriesX::displayLabel(*chosen));
            print(QStringLiteral("Built-in USB bridge image: ") + bundled.usbImgPath(*chosen));
            if (zv::CameraSeriesX::needsSensorPreFlash(*chosen)) {
                print(QStringLiteral("Built-in pre-flash images: ") +
                      bundled.preFlashSensorBinPaths(*chosen).join(QStringLiteral(", ")));
            }
        } else {
            print(QStringLiteral("A boot loader: choose the series with --series (for example hza)."));
        }
        gateway->dispose();
        co_return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", zv::errorText(e).toUtf8().constData());
        co_return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Finds the device the recondition tool would work on (camera SDK first, then the USB list)."));
    parser.addHelpOption();
    const QCommandLineOption scenario(QStringLiteral("scenario"),
                                      QStringLiteral("Simulated SDK scenario JSON."), QStringLiteral("file"));
    const QCommandLineOption series(QStringLiteral("series"),
                                    QStringLiteral("Series of a boot loader (hzc, hza, ...)."),
                                    QStringLiteral("name"));
    parser.addOption(scenario);
    parser.addOption(series);
    parser.process(app);

    // Unless told otherwise, the USB list is the simulated SDK's bus.
    QTemporaryDir busDir;
    // Both variables get the same path, so the simulated SDK and plugwatch work from one list of
    // devices. A PLUGWATCH_DEVICES_FILE set beforehand leaves both variables as they are. busDir
    // is declared before the host, so the folder is deleted only after the host is gone.
    if (qEnvironmentVariableIsEmpty("PLUGWATCH_DEVICES_FILE") && busDir.isValid()) {
        const QByteArray bus = busDir.filePath(QStringLiteral("usb-bus.json")).toLocal8Bit();
        qputenv("ZANTRISDK_SIM_USB_BUS_FILE", bus);
        qputenv("PLUGWATCH_DEVICES_FILE", bus);
    }
    // The environment is complete before the plug-ins are loaded below, so they can read it as
    // soon as they start.
    if (parser.isSet(scenario)) qputenv("ZANTRISDK_SIM_CONFIG", parser.value(scenario).toLocal8Bit());

    zv::PluginHost host;
    QString error;
    for (const QString& plugin : {QStringLiteral("zantrisdk"), QStringLiteral("plugwatch")}) {
        if (!host.loadPlugin(plugin, &error)) {
            std::fprintf(stderr, "%s\n", error.toUtf8().constData());
            return 1;
        }
    }
    // Makes the SDK calls go through the plug-in host. This is done before the timer can start
    // run, which creates the SDK datasource.
    zv::ZantriSDKPlatform::setInstance(
        std::make_shared<zv::MethodChannelZantriSDK>(std::make_unique<zv::PluginHostZantrisdkChannel>(host)));
    int exitCode = 1;
    const QString seriesName = parser.value(series);
    QTimer::singleShot(0, [&] {
        // The values are passed as parameters because captures would be lost with the temporary
        // closure while the coroutine is suspended. s is a copy held by the coroutine, and the two
        // pointers refer to locals of main that outlive the loop.
        [](zv::PluginHost* h, QString s, int* code) -> QCoro::Task<> {
            auto task = run(h, s);
            *code = co_await std::move(task);
            QCoreApplication::quit();
        }(&host, seriesName, &exitCode);
    });
    app.exec();
    host.shutdown();
    return exitCode;
}
