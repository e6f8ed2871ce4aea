// zantrisdk_list: prints every camera the camera SDK discovers, with its stream formats.
// Usage: zantrisdk_list [--no-open]   (ZANTRISDK_SIM_CONFIG selects the simulated scenario)
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "embedder/plugin_host.h"
#include "zantrisdk/zantrisdk.h"
#include "zantrisdk/zantrisdk_channel.h"

namespace {

// Lists the cameras one after another; a camera that fails is counted and the loop goes on. Errors
// from the version or discovery call are not caught here and reach the caller. The stream is held
// by reference across suspensions, so it must outlive the coroutine.
QCoro::Task<int> listCameras(bool open, QTextStream& out) {
    zv::ZantriSDK& sdk = zv::ZantriSDK::instance();
    out << "SDK: " << co_await sdk.getZantriSDKVersion() << "\n";
    const QStringList devices = co_await sdk.discoverCameraDevices();
    out << devices.size() << " camera(s)\n";
    int failures = 0;
    for (int i = 0; i < devices.size(); ++i) {
        out << "[" << i << "] " << devices[i] << "\n";
        // Flushed before the device is touched, so the line is visible even if the next calls take
        // long.
        out.flush();
        const zv::ZnCameraHandle handle = co_await sdk.initializeCameraDevice(i);
        if (!handle.isValid()) {
            // A negative answer is an error code, not a handle: nothing to close or release.
            out << "    cannot initialise (code: " << handle.value << ")\n";
            ++failures;
            continue;
        }
        try {
            if (open) co_await sdk.openCamera(handle);
            out << "    name: " << co_await sdk.getDeviceName(handle)
                << ", interface: " << co_await sdk.getDeviceInterfaceType(handle) << "\n";
            const auto formats = co_await sdk.getFormatList(handle);
            if (formats.isEmpty()) out << "    (no stream formats)\n";
            for (int f = 0; f < formats.size(); ++f) {
                out << "    " << f << ": " << zv::ZnFormat::fromMap(formats[f]).toString() << "\n";
            }
        } catch (const std::exception& e) {
            out << "    failed: " << zv::errorText(e) << "\n";
            ++failures;
        }
        // Cleanup sits after the handler, not inside it, because C++ forbids co_await in a catch
        // block. Closing is attempted even if opening failed.
        if (open) {
            try {
                co_await sdk.closeCamera(handle);
            } catch (const std::exception&) {
                // Listing goes on; the handle is released below either way.
            }
        }
        try {
            co_await sdk.releaseCameraHandle(handle);
        } catch (const std::exception& e) {
            // A failed release is reported but not counted, so it leaves the exit code alone.
            out << "    release failed: " << zv::errorText(e) << "\n";
        }
    }
    out.flush();
    // No cameras at all gives 0; one failure among three gives 1.
    co_return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Prints every camera the camera SDK discovers, with its stream formats.\n"
                       "ZANTRISDK_SIM_CONFIG names a scenario for the simulated SDK."));
    parser.addHelpOption();
    const QCommandLineOption noOpen(QStringLiteral("no-open"),
                                    QStringLiteral("List without opening the cameras (no formats)."));
    parser.addOption(noOpen);
    // Help and unknown options end the program here, before the plug-in is loaded.
    parser.process(app);
    const bool open = !parser.isSet(noOpen);
    QTextStream out(stdout);

    zv::PluginHost host;
    QString error;
    // Exit code 2 separates a missing plug-in from a listing that failed, which gives 1.
    if (!host.loadPlugin(QStringLiteral("zantrisdk"), &error)) {
        std::fprintf(stderr, "cannot load the camera SDK plug-in: %s\n", qPrintable(error));
        return 2;
    }
    // Must precede the first SDK call, which listCameras makes through the shared instance.
    zv::bindZantriSDKToHost(host);

    // Stays 1 if the event loop ends before the listing has finished.
    int exitCode = 1;
    // The lambda needs a name: its coroutine reaches the captures through the lambda object, which
    // must live until the coroutine ends. Exceptions are caught inside so that the quit below is
    // still reached.
    auto run = [&]() -> QCoro::Task<> {
        try {
            exitCode = co_await listCameras(open, out);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "listing failed: %s\n", qPrintable(zv::errorText(e)));
            exitCode = 1;
        }
        // Queued, not called directly: if the listing finishes without suspending, exec() has not
        // started yet and a direct quit would have no effect.
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    };
    auto task = run();
    app.exec();
    // Shut down once the loop has ended, while the application object still exists.
    host.shutdown();
    return exitCode;
}
