// local_camera_scan: discovers the cameras through the local camera gateway, opens and prepares
// each one and prints its name, device path, kind and the format it would start streaming with.
// Usage: local_camera_scan [--prefer YUY2|UYVY|NV12|MJPEG]   (ZANTRISDK_SIM_CONFIG selects the scenario)
#include <cstdio>
#include <memory>
#include <optional>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/local_camera/data/dto/local_camera_format_dto.h"
#include "features/local_camera/di/local_camera_stream_preference_providers.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/domain/entities/local_camera.h"
#include "features/local_camera/domain/services/local_camera_format_selector.h"
#include "features/local_camera/presentation/providers/quorbel_device_scan_provider.h"

namespace {

using namespace zv;

// prepare() throws for kinds other than USB and MIPI, so the fallback text matters only if another
// kind is let through there.
QString kindText(ZnCameraInterfaceType type) {
    switch (type) {
        case ZnCameraInterfaceType::usb:
            return QStringLiteral("USB");
        case ZnCameraInterfaceType::mipiCsi2:
            return QStringLiteral("MIPI");
        default:
            return znDebugText(type);
    }
}

// Opens one discovered camera and builds its prepared record; the handle is closed and released
// again before returning.
QCoro::Task<std::shared_ptr<PreparedLocalCamera>> prepare(QuorbelDeviceDatasource& gateway,
                                                          LocalCameraStreamPreferenceRepository& preferences,
                                                          QuorbelDiscoveredDevice device) {
    const ZnCameraHandle handle = co_await gateway.initDevice(device.index);
    // Thrown before the try block, since without a valid handle there is nothing to close or
    // release. The raw handle value serves as the error code in the message.
    if (!handle.isValid()) {
        throw PlainException(QStringLiteral("cannot initialise (code: %1)").arg(handle.value));
    }
    std::shared_ptr<PreparedLocalCamera> camera;
    // C++ forbids co_await inside a catch handler, and the clean-up below has to await. The
    // exception is therefore parked here and rethrown once the handle has been released.
    std::exception_ptr failure;
    try {
        co_await gateway.openCamera(handle);
        QString name = (co_await gateway.getDeviceName(handle)).trimmed();
        // A name made only of spaces is empty after trimming, so it gets the fallback too.
        if (name.isEmpty()) name = device.fallbackDeviceName();
        const ZnCameraInterfaceType type =
            znCameraInterfaceTypeFromString(co_await gateway.getDeviceInterfaceType(handle));
        const QList<LocalCameraFormatEntity> formats = co_await loadLocalCameraFormats(gateway, handle);
        const PreferredStreamFormat preferred = co_await preferences.load();
        // Stays empty when the selector picks no format. That is not a failure: the camera is
        // still built, and run() prints "none" with the number of formats.
        const std::optional<int> selected =
            LocalCameraFormatSelector().selectInitialFormatIndex(formats, preferred);
        if (type == ZnCameraInterfaceType::usb) {
            const int speed = co_await gateway.getUSBDeviceSpeed(handle);
            // The speed arrives as a plain number. One that matches no ZnUsbDeviceSpeed value
            // becomes unknown instead of failing the camera.
            camera = std::make_shared<UsbLocalCamera>(
                name, device.devicePath, type, formats, selected,
                znTryFromValue<ZnUsbDeviceSpeed>(speed).value_or(ZnUsbDeviceSpeed::unknown), QString(),
                QString(), QString(), co_await gateway.getUvcFirmwareVersion(handle),
                co_await gateway.getSensorFirmwareVersion(handle));
        } else if (type == ZnCameraInterfaceType::mipiCsi2) {
            camera =
                std::make_shared<MipiLocalCamera>(name, device.devicePath, type, formats, selected, QString(),
                                                  co_await gateway.getKroaFirmwareVersion(handle));
        } else {
            // Thrown inside the try, so an unsupported camera still goes through the close and
            // release below.
            throw PlainException(QStringLiteral("unsupported interface ") + znDebugText(type));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        // Reached after a failed openCamera() as well. An error from closing is dropped so that it
        // can't replace the failure stored above, which is the one worth reporting.
        co_await gateway.closeCamera(handle);
    } catch (...) {
        // The handle is released below either way.
    }
    co_await gateway.releaseHandle(handle);
    // With no stored failure, camera has been set by one of the two branches, so the caller never
    // receives a null pointer.
    if (failure) std::rethrow_exception(failure);
    co_return camera;
}

// Returns 0 when each discovered camera could be prepared, also when none was found, and 1 when
// the scan or at least one camera failed.
QCoro::Task<int> run(ProviderContainer& container, QTextStream& out) {
    auto& scan = container.read(quorbelDeviceScanProvider);
    WatchToken watch = scan.watch();
    while (scan.state().isLoading) co_await qCoro(&scan, &NotifierBase::changed);
    // Must come before devices is dereferenced below, because a failed scan is reported through
    // error.
    if (scan.state().hasError()) {
        out << "scan failed: " << *scan.state().error << "\n";
        co_return 1;
    }
    // Copied out of the scan's state, so the loop no longer depends on that state once the watch
    // is dropped.
    const QList<QuorbelDiscoveredDevice> devices = *scan.state().devices;
    watch.reset();  // one scan is enough here

    auto& gateway = container.read(quorbelDeviceDatasourceProvider);
    auto& preferences = container.read(localCameraStreamPreferenceRepositoryProvider);
    out << "SDK: " << co_await gateway.getZantriSDKVersion() << "\n";
    out << devices.size() << " camera(s), preferred format "
        << preferredStreamFormatDisplayName(co_await preferences.load()) << "\n";
    int failures = 0;
    for (const auto& device : devices) {
        out << "[" << device.index << "] ";
        // One try per camera, so a camera that fails is counted and the loop goes on. The index is
        // already printed by then, and a failure completes that line, as in "[2] name | failed:
        // reason".
        try {
            const auto camera = co_await prepare(gateway, preferences, device);
            out << camera->name() << " | " << camera->devicePath() << " | "
                << kindText(camera->interfaceType()) << " | selected format index ";
            // The index is dereferenced only when a format was found. A camera with an empty
            // format list prints "none (0 formats)".
            if (const auto f = camera->selectedFormat()) {
                out << *camera->selectedFormatIndex() << " (" << f->formatDisplayName() << " "
                    << f->resolutionString() << " @ " << f->framerate << " fps, "
                    << (f->isSupported() ? "supported" : "unsupported") << ")";
            } else {
                out << "none (" << camera->formats().size() << " formats)";
            }
            out << "\n";
        } catch (const std::exception& e) {
            out << device.rawName << " | failed: " << errorText(e) << "\n";
            ++failures;
        }
        // QTextStream buffers its output; flushing here shows each result before the next camera
        // is opened, which may take a while.
        out.flush();
    }
    co_return failures == 0 ? 0 : 1;
}

}  // namespace

// Exit codes: 0 when all went well, 1 when the scan or a camera failed, 2 when the SDK plug-in
// could not be loaded.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Discovers the cameras through the local camera gateway, opens and prepares each one and prints\n"
        "its name, device path, kind and the format it would start streaming with.\n"
        "ZANTRISDK_SIM_CONFIG names a scenario for the simulated SDK."));
    parser.addHelpOption();
    const QCommandLineOption prefer(QStringLiteral("prefer"),
                                    QStringLiteral("Preferred stream format: YUY2, UYVY, NV12 or MJPEG."),
                                    QStringLiteral("format"));
    parser.addOption(prefer);
    parser.process(app);
    QTextStream out(stdout);

    auto host = std::make_shared<PluginHost>();
    QString error;
    if (!host->loadPlugin(QStringLiteral("zantrisdk"), &error)) {
        std::fprintf(stderr, "cannot load the camera SDK plug-in: %s\n", qPrintable(error));
        return 2;
    }

    // The user's own settings are left alone: the preference lives in memory for this run.
    auto store = std::make_shared<InMemoryPreferenceStore>();
    if (parser.isSet(prefer)) {
        // Stored as typed, without a check here; run() and prepare() read it back through the
        // preference repository's load().
        store->setString(LocalCameraStreamPreferenceRepositoryImpl::kPreferredStreamFormatKey,
                         parser.value(prefer));
    }

    // Starts as failure, so an exception that escapes run() still gives a non-zero exit code.
    int exitCode = 1;
    {
        // The inner scope destroys the container, and what it holds, before host->shutdown() is
        // called below.
        ProviderContainer container;
        // Both overrides are in place before run() makes its first read, so the providers are
        // built on this host and the in-memory store.
        container.overrideWith(pluginHostProvider, host);
        container.overrideWith<PreferenceStore>(preferenceStoreProvider, store);
        // A named variable rather than a temporary: the coroutine reaches its captures through the
        // closure object, which must outlive each suspension.
        auto main = [&]() -> QCoro::Task<> {
            try {
                exitCode = co_await run(container, out);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "scan failed: %s\n", qPrintable(errorText(e)));
            }
            // QCoro tasks start at once, so run() may finish before app.exec() begins. A direct
            // quit() would then be lost and the loop would never end; the zero timer fires only
            // once the loop runs.
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
        };
        auto task = main();
        app.exec();
    }
    host->shutdown();
    return exitCode;
}
