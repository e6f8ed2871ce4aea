// Loads libplugwatch_plugin.so through the plug-in host and prints the USB devices it lists.
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "embedder/plugin_host.h"
#include "plugwatch/plugwatch.h"

namespace {

// Returns 0 once the list is printed, even when it is empty, and 1 when a call throws, with the
// error on stderr.
QCoro::Task<int> run(zv::PluginHost& host) {
    try {
        auto call = host.invokeMethod(QStringLiteral("plugwatch"), QStringLiteral("getPlatformVersion"));
        zv::EncodableValue version = co_await std::move(call);
        std::printf("plugwatch platform: %s\n", zv::channelTextForm(version).toUtf8().constData());

        zv::Plugwatch plugwatch(std::make_shared<zv::MethodChannelPlugwatch>(&host));
        QList<zv::UsbDeviceInfo> devices = co_await plugwatch.listDevices();
        std::printf("%lld USB device(s)\n", static_cast<long long>(devices.size()));
        for (const auto& d : devices) {
            // USB ids are shown with at least four hexadecimal digits: a vendorId of 1133 prints
            // as 046d. A device without an id gets a dash in the second column.
            std::printf("  %04llx:%04llx  %-16s  %s\n", static_cast<long long>(d.vendorId),
                        static_cast<long long>(d.productId),
                        d.deviceId.value_or(QStringLiteral("-")).toUtf8().constData(),
                        d.description.toUtf8().constData());
        }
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
        "Loads the USB watch plug-in through the plug-in host and prints the USB devices it lists."));
    parser.addHelpOption();
    parser.process(app);
    zv::PluginHost host;
    QString error;
    if (!host.loadPlugin(QStringLiteral("plugwatch"), &error)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    int exitCode = 1;
    // Started from the event loop, because a quit() called before exec() would have no effect.
    QTimer::singleShot(0, [&] {
        // The lambda captures nothing: its closure is gone once the call returns, while the
        // coroutine may still be suspended. Parameters live in the coroutine frame, and here they
        // refer to locals of main that last beyond exec().
        [](zv::PluginHost& h, int& code) -> QCoro::Task<> {
            code = co_await run(h);
            QCoreApplication::quit();
        }(host, exitCode);
    });
    app.exec();
    host.shutdown();
    return exitCode;
}
