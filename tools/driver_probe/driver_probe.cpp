// driver_probe: what the camera driver installer sees of this machine. Prints the platform, kernel,
// architecture and status; --family adds the environment the registry would receive; --prepare
// resolves the family's first driver at the registry and downloads, checks and unpacks its package;
// --install also runs its installer through pkexec (with --developer: the demonstration script)
// and prints the installer log; --reboot asks for the reboot. --system-programs points pkexec,
// sync, sudo and systemctl at a folder of stand-ins.
#include <cstdio>
#include <exception>
#include <optional>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <QTimer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/services/http_client.h"
#include "features/camera_driver/data/datasources/driver_registry_api_client.h"
#include "features/camera_driver/data/repositories/driver_registry_repository_impl.h"
#include "features/camera_driver/data/services/io_process_command_runner.h"
#include "features/camera_driver/data/services/online_driver_demo_installer_launcher.h"
#include "features/camera_driver/data/services/online_driver_package_downloader.h"
#include "features/camera_driver/data/services/online_driver_package_extractor.h"
#include "features/camera_driver/data/services/process_system_reboot_service.h"
#include "features/camera_driver/data/services/shell_installer_runner.h"
#include "features/camera_driver/di/camera_driver_providers.h"
#include "features/camera_driver/domain/mappers/online_driver_selection_mappers.h"
#include "features/camera_driver/domain/services/camera_driver_platform_detection.h"
#include "features/camera_driver/domain/services/driver_installer_log_format.h"
#include "features/camera_driver/domain/services/online_driver_environment_probe.h"
#include "features/camera_driver/domain/usecases/detect_camera_driver_platform.h"
#include "features/camera_driver/domain/usecases/launch_online_driver_demo_installer.h"
#include "features/camera_driver/domain/usecases/launch_online_driver_installer.h"
#include "features/camera_driver/domain/usecases/prepare_driver_install_package.h"

using namespace zv;

namespace {

// Holds the command line once main has checked it. The coroutines take it by value, so each frame
// keeps its own copy across suspensions. An empty family means that only the platform is detected;
// main refuses prepare or install without one, so those stages can dereference it.
struct ProbeOptions {
    std::optional<OnlineDriverFamily> family;
    bool developer = false;
    bool prepare = false;
    bool install = false;
    bool reboot = false;
    QString registry;
    DriverSystemPrograms programs = DriverSystemPrograms::inSystemFolders();
};

// Prints each entry as the dialog's live log shows it.
DriverInstallerLogCallback printingLog(QTextStream* out) {
    // The callback keeps the bare pointer, so the stream must live until the installer has ended.
    // runProbe owns it in its coroutine frame and awaits prepareFirst, which keeps it alive long
    // enough.
    return [out](const DriverInstallerLogEntry& entry) {
        *out << formatDriverInstallerLogEntry(entry) << "\n";
        // Flushed per entry so that progress shows while the installer runs, even when the output
        // goes to a pipe or a file.
        out->flush();
    };
}

QString errorTextOf(const std::exception& e) {
    // An AppError brings its own wording; for any other exception what() is read as UTF-8.
    if (const auto* app = dynamic_cast<const AppError*>(&e)) return app->toText();
    return QString::fromUtf8(e.what());
}

nlohmann::ordered_json environmentJson(const DriverEnvironment& e) {
    // The ordered JSON type keeps insertion order, so the printout follows the order in which the
    // environment's entries are iterated.
    nlohmann::ordered_json raw = nlohmann::ordered_json::object();
    for (const auto& [key, value] : e.rawEnvironment) raw[key.toStdString()] = value.toStdString();
    nlohmann::ordered_json signalMap = nlohmann::ordered_json::object();
    for (const auto& [key, value] : e.installedDriverSignals) {
        // A signal is a bool, a text or neither. The type is kept, so a true flag prints as true
        // and not as "true"; a value that is neither prints as null instead of being left out.
        if (const bool* b = std::get_if<bool>(&value))
            signalMap[key.toStdString()] = *b;
        else if (const QString* s = std::get_if<QString>(&value))
            signalMap[key.toStdString()] = s->toStdString();
        else
            signalMap[key.toStdString()] = nullptr;
    }
    return {{"family", onlineDriverFamilyCatalogPathSegment(e.family).toStdString()},
            {"platformDetected", e.platformDetected},
            {"rawEnvironment", raw},
            {"installedDriverSignals", signalMap}};
}

// Goes from catalogue to selection to resolution, then either runs the demonstration or downloads
// and unpacks the package and perhaps installs it. Returns 0 when it gets through; failures leave
// as exceptions, which runProbe prints and turns into exit code 1.
QCoro::Task<int> prepareFirst(ProbeOptions options, DriverEnvironment environment, QTextStream* out) {
    // The client, the repository and later the downloader are built on this one HttpClient. As
    // locals of the coroutine they live on through the co_awaits below, and are destroyed in
    // reverse order, the HttpClient last.
    HttpClient http;
    DriverRegistryApiClient client(http, options.registry);
    DriverRegistryRepositoryImpl repository(client);
    const OnlineDriverFamily family = *options.family;
    auto loading = repository.loadCatalog(family);
    const DriverCatalog catalog = co_await std::move(loading);
    const std::optional<DriverCatalog> loaded = catalog;
    const std::optional<DriverEnvironment> env = environment;
    // The normalizer starts from an empty selection, so what it picks comes from the catalogue,
    // the environment and the family, with no choice by a user.
    const OnlineDriverSelection selection =
        OnlineDriverSelectionNormalizer().normalize(loaded, env, family, OnlineDriverSelection{});
    // Comes back empty when the normalized selection still lacks something the registry request
    // needs. Stopping here keeps a half-filled request from being sent.
    const std::optional<DriverResolutionSelection> resolutionSelection =
        DriverResolutionSelectionMapper().tryBuild(loaded, env, family, selection);
    if (!resolutionSelection) throw StateError(QStringLiteral("Driver selection is incomplete."));
    // Resolved before the developer branch, so --install --developer also needs the registry to
    // answer, although the demonstration itself gets only the environment and the selection.
    auto resolving = repository.resolveInstallation(environment, *resolutionSelection);
    const DriverResolution resolution = co_await std::move(resolving);
    const QMap<QString, QString> choices = OnlineDriverInstallerOptionsMapper().map(env, family, selection);

    // Ends before the downloader and the extractor are made: the demonstration takes the place of
    // the package and its installer.
    if (options.install && options.developer) {
        // The assets are looked up beside the executable and not in the current folder: a probe in
        // /opt/zv uses /opt/zv/data/app_assets, wherever it is started from.
        const OnlineDriverDemoInstallerLauncher launcher(QCoreApplication::applicationDirPath() +
                                                         QStringLiteral("/data/app_assets"));
        const LaunchOnlineDriverDemoInstaller launch(launcher);
        const OnlineDriverDemoInstallRequest demo{environment, *resolutionSelection};
        auto running = launch(demo, printingLog(out));
        co_await std::move(running);
        co_return 0;
    }

    const OnlineDriverPackageDownloader downloader(http, options.registry);
    const OnlineDriverPackageExtractor extractor;
    const PrepareDriverInstallPackage prepare(downloader, extractor);
    auto preparing = prepare(resolution, choices);
    const DriverInstallPlan plan = co_await std::move(preparing);
    *out << "Package: " << plan.packageFile << "\n"
         << "Verified SHA-256: " << plan.artifact.sha256 << "\n"
         << "Installer script: " << plan.scriptFile << "\n"
         << "Installer arguments: " << plan.installerArguments.join(QLatin1Char(' ')) << "\n";
    // Puts the package details on the screen before the installer starts and its log follows.
    out->flush();
    // With --prepare alone the work ends here. --install does not need --prepare beside it, since
    // it passes through the same steps first.
    if (!options.install) co_return 0;
    // Takes the program paths from the options, which is how --system-programs reaches the pkexec
    // call.
    ShellInstallerRunner runner(options.programs);
    OnlineDriverInstallerLauncher launcher(runner);
    const LaunchOnlineDriverInstaller launch(launcher);
    auto installing = launch(plan, printingLog(out));
    co_await std::move(installing);
    co_return 0;
}

// Runs on its own, without detection or registry. An exception from the service gives its text and
// exit code 1.
QCoro::Task<int> runReboot(ProbeOptions options) {
    QTextStream out(stdout);
    CameraDriverDeveloperModeNotifier developerMode(options.developer);
    // Wraps the real reboot service, whose ownership passes to the wrapper, and gives it the
    // developer flag to decide by.
    DeveloperModeSystemRebootService service(developerMode,
                                             std::make_unique<ProcessSystemRebootService>(options.programs));
    try {
        auto rebooting = service.reboot();
        co_await std::move(rebooting);
    } catch (const std::exception& e) {
        out << errorTextOf(e) << "\n";
        co_return 1;
    }
    // Reached only when reboot() did not throw; the wording follows the --developer switch.
    out << (options.developer ? "Developer mode: nothing was rebooted.\n" : "Reboot started.\n");
    co_return 0;
}

// Works in stages: platform, then environment, then preparation. Each later stage needs its
// switch, and without it the probe ends with 0. Exceptions of the first two stages go on to the
// handler in main; the last stage is caught here so that its error lands on the same stream, after
// the log.
QCoro::Task<int> runProbe(ProbeOptions options) {
    QTextStream out(stdout);
    IoProcessCommandRunner runner;
    const IoOnlineDriverEnvironmentFileReader files;
    const CameraDriverSystemProbeService system(runner);
    const NvidiaPlatformDetectionService nvidia(runner, files);
    const RaspberryPiPlatformDetectionService raspberryPi(runner, files);
    const DetectCameraDriverPlatform detect(system, nvidia, raspberryPi);
    CameraDriverDemoPlatform demo = CameraDriverDemoPlatform::autoDetect;
    // A named family also picks the demonstration platform, so that detection and environment
    // speak of the same family. Without one the choice stays with autoDetect.
    if (options.family) {
        demo = *options.family == OnlineDriverFamily::nvidia ? CameraDriverDemoPlatform::nvidia
                                                             : CameraDriverDemoPlatform::raspberryPi;
    }
    // The board family is fixed at pi5, as no switch chooses another.
    auto detecting = detect(RaspberryPiBoardFamily::pi5, demo, options.developer);
    const CameraDriverDetectionResult result = co_await std::move(detecting);
    out << "Platform: " << result.platformLabel << "\n"
        << "Kernel: " << result.kernelLabel << "\n"
        << "Arch: " << result.architectureLabel << "\n"
        << "Status: " << result.statusLabel() << "\n";
    if (result.message) out << *result.message << "\n";
    // Shows the platform lines before the environment probe, which may take a while.
    out.flush();
    if (!options.family) co_return 0;

    const OnlineDriverEnvironmentProbe probe(runner, files);
    auto probing = probe.probe(*options.family, options.developer);
    const DriverEnvironment environment = co_await std::move(probing);
    out << QString::fromStdString(environmentJson(environment).dump(2)) << "\n";
    out.flush();
    if (!options.prepare && !options.install) co_return 0;
    try {
        // The same stream is passed on instead of a second one over stdout, so that one buffer
        // keeps the lines in order.
        auto preparing = prepareFirst(options, environment, &out);
        const int code = co_await std::move(preparing);
        co_return code;
    } catch (const std::exception& e) {
        out << errorTextOf(e) << "\n";
        out.flush();
        co_return 1;
    }
}

}  // namespace

// Parses and checks the switches, then runs one coroutine inside the event loop and returns its
// result. Exit code 2 means wrong use of the switches, 1 a failure while running and 0 success.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Probes this machine as the camera driver installer does."));
    parser.addHelpOption();
    const QCommandLineOption family(QStringLiteral("family"),
                                    QStringLiteral("Also probe the environment of nvidia or raspberry-pi."),
                                    QStringLiteral("family"));
    const QCommandLineOption developer(
        QStringLiteral("developer"),
        QStringLiteral("Developer mode: demonstration platform and environment."));
    const QCommandLineOption prepare(
        QStringLiteral("prepare"),
        QStringLiteral("Resolve the family's first driver and prepare its package."));
    const QCommandLineOption registry(
        QStringLiteral("registry"),
        QStringLiteral("Driver registry base address (default ZV_MAKER_SERVICE_URL)."),
        QStringLiteral("url"));
    const QCommandLineOption install(
        QStringLiteral("install"),
        QStringLiteral(
            "Prepare the family's first driver and run its installer (with --developer: the demo)."));
    const QCommandLineOption reboot(QStringLiteral("reboot"),
                                    QStringLiteral("Ask for the reboot that follows an installation."));
    const QCommandLineOption systemPrograms(
        QStringLiteral("system-programs"),
        QStringLiteral("Folder holding the pkexec, sync, sudo and systemctl to use instead of the system's."),
        QStringLiteral("folder"));
    parser.addOptions({family, developer, prepare, registry, install, reboot, systemPrograms});
    // Ends the program by itself on --help or an unknown switch, so the lines below see a valid
    // command line.
    parser.process(app);

    ProbeOptions options;
    options.developer = parser.isSet(developer);
    options.prepare = parser.isSet(prepare);
    options.install = parser.isSet(install);
    options.reboot = parser.isSet(reboot);
    if (parser.isSet(systemPrograms))
        // Made absolute: the installer runs in the package's folder, where a relative path means nothing.
        options.programs = DriverSystemPrograms::inFolder(QDir(parser.value(systemPrograms)).absolutePath());
    // The switch wins over the environment variable; with neither, the address stays empty.
    options.registry =
        parser.isSet(registry) ? parser.value(registry) : qEnvironmentVariable("ZV_MAKER_SERVICE_URL");
    if (parser.isSet(family)) {
        const QString name = parser.value(family);
        if (name == QLatin1String("nvidia")) {
            options.family = OnlineDriverFamily::nvidia;
        } else if (name == QLatin1String("raspberry-pi")) {
            options.family = OnlineDriverFamily::raspberryPi;
        } else {
            QTextStream(stderr) << "Unknown family: " << name << " (nvidia or raspberry-pi)\n";
            return 2;
        }
    }
    // Guards the dereference of family in prepareFirst.
    if ((options.prepare || options.install) && !options.family) {
        QTextStream(stderr) << "--prepare and --install need --family\n";
        return 2;
    }
    // Starts as a failure, so that a loop that ends before the coroutine has stored its result
    // does not count as success.
    int code = 1;
    // Started from inside the loop: a coroutine that finished at once would otherwise call quit()
    // before exec(), where it has no effect, and the program would never end.
    QTimer::singleShot(0, &app, [&] {
        // The values come in as parameters, which are copied into the coroutine frame. Captures
        // would live in the lambda object, a temporary that is gone after the first suspension.
        // The pointer to code stays valid because main waits in exec().
        [](ProbeOptions o, int* result) -> QCoro::Task<> {
            try {
                // --reboot takes precedence: given with other switches, it runs alone.
                auto running = o.reboot ? runReboot(o) : runProbe(o);
                *result = co_await std::move(running);
            } catch (const std::exception& e) {
                // Nobody awaits this coroutine, so an exception has to end here; otherwise quit()
                // below would not be reached.
                QTextStream(stderr) << errorTextOf(e) << "\n";
                *result = 1;
            }
            QCoreApplication::quit();
        }(options, &code);
    });
    app.exec();
    return code;
}
