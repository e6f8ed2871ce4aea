/*
 * Collects what a board reports about itself and the traces of an installed camera driver into one
 * DriverEnvironment. In developer mode a fixed environment is returned; otherwise the family picks
 * one of two coroutines that await their commands in turn. Each answer is an optional, and a
 * missing one does not stop the rest. Answers end up in two maps: raw values, where absent becomes
 * an empty string, and signals, where absent stays distinct from empty. The kernel release has to
 * be read early, since a later path is built from it.
 */
#include "features/camera_driver/domain/services/online_driver_environment_probe.h"

#include <algorithm>

#include <qcoro/qcorotask.h>

#include "features/camera_driver/domain/services/process_command_runner.h"

namespace zv {

namespace {

// Either folder may be missing: find's error is discarded and the other folder is still listed.
// Sorting comes before the cut, so the 20 paths kept are the first by name and not by directory
// order.
const QString kPiOverlayCommand = QStringLiteral(
    "find /boot/firmware/overlays /boot/overlays -maxdepth 1 -type f \\( -name 'kroa*.dtbo' -o -name "
    "'krob*.dtbo' \\) -print 2>/dev/null | sort | head -20");
// With two files named, grep puts the file name and line number before each match. Lines with
// camera_auto_detect are kept too, so this answer can hold text without naming a module.
const QString kPiBootConfigCommand = QStringLiteral(
    "grep -n \"kroa\\|krob\\|camera_auto_detect\" /boot/firmware/config.txt /boot/config.txt 2>/dev/null | "
    "head -20");
// The semicolon runs the second query even when the first exits with a failure, so the answer can
// carry both the enabled and the active state.
const QString kNvidiaServiceCommand = QStringLiteral(
    "systemctl is-enabled qb_cam.service 2>/dev/null; systemctl is-active qb_cam.service 2>/dev/null");
const QString kNvidiaBootConfigCommand =
    QStringLiteral("grep -n \"qb-\\|kroa\\|pda\\|kroc\" /boot/extlinux/extlinux.conf 2>/dev/null | head -20");
const QString kNvidiaOverlayCommand = QStringLiteral(
    "find /boot -maxdepth 1 -type f \\( -name '*kroa*.dtbo' -o -name '*pda*.dtbo' -o -name '*kroc*.dtbo' \\) "
    "-print 2>/dev/null | sort | head -20");
// File names for the find call in probeNvidia, which joins them with -o; a name added here is
// searched for without further changes.
const char* const kNvidiaModuleNames[] = {"kroa.ko",      "pda3.ko",        "max96724.ko",
                                          "max96716a.ko", "max96717.ko",    "max96712_qb.ko",
                                          "max9296a.ko",  "kroc_ap1302.ko", "kroc_ov5640.ko"};

// Keeps "no answer" apart from an empty answer: absent becomes monostate, while present text is
// passed on as it is.
DriverSignalValue signalOf(const std::optional<QString>& text) {
    if (!text) return std::monostate{};
    return *text;
}

}  // namespace

std::optional<QString> OnlineDriverEnvironmentProbe::detectedCameraModule(const QStringList& answers) {
    // Joined and lowercased so one search covers every answer. The krob test runs first, so a
    // system with traces of both modules reports krob.
    const QString joined = answers.join(QLatin1Char('\n')).toLower();
    if (joined.contains(QLatin1String("krob"))) return QStringLiteral("krob");
    if (joined.contains(QLatin1String("kroa"))) return QStringLiteral("kroa");
    return std::nullopt;
}

std::optional<QString> OnlineDriverEnvironmentProbe::firstSortedLines(const QString& output) {
    // Empty parts are skipped, so the line feed at the end of a listing does not sort to the front
    // as a blank line and use up one of the 20 places.
    QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::sort(lines.begin(), lines.end());
    return cleanProbeText(lines.mid(0, 20).join(QLatin1Char('\n')));
}

DriverEnvironment OnlineDriverEnvironmentProbe::demoEnvironment(OnlineDriverFamily family,
                                                                const QString& raspberryPiBoardFamily) {
    DriverEnvironment e;
    e.family = family;
    e.developerDemo = true;
    e.platformDetected = true;
    // Only the exact text "pi4" selects this board; any other value with the Raspberry Pi family
    // falls through to the Pi 5 below.
    if (family == OnlineDriverFamily::raspberryPi && raspberryPiBoardFamily == QLatin1String("pi4")) {
        e.raspberryPiBoardFamily = QStringLiteral("pi4");
        e.rawEnvironment = {{"deviceTreeModel", "Raspberry Pi 4 Model B Rev 1.5"},
                            {"unameRelease", "6.12.75+rpt-rpi-v8"},
                            {"osBitness", "64"},
                            {"architecture", "aarch64"}};
    } else if (family == OnlineDriverFamily::raspberryPi) {
        e.raspberryPiBoardFamily = QStringLiteral("pi5");
        e.rawEnvironment = {{"deviceTreeModel", "Raspberry Pi 5 Model B Rev 1.0"},
                            {"unameRelease", "6.12.75+rpt-rpi-2712"},
                            {"osBitness", "64"},
                            {"architecture", "aarch64"}};
    } else {
        e.rawEnvironment = {{"dpkgNvidiaL4tCore", "nvidia-l4t-core\t36.4.4-20250616000000"},
                            {"nvTegraRelease", "# R36 (release), REVISION: 4.4"},
                            {"unameRelease", "5.15.148-tegra"},
                            {"unameAll", "Linux jetson 5.15.148-tegra aarch64 GNU/Linux"},
                            {"architecture", "aarch64"}};
    }
    // The demonstration reports no driver on either family, and the other signals a real probe
    // sets are left out of the map.
    e.installedDriverSignals = {{"driverDetected", false}};
    return e;
}

QCoro::Task<DriverEnvironment> OnlineDriverEnvironmentProbe::probe(OnlineDriverFamily family,
                                                                   bool developerMode,
                                                                   QString demoBoardFamily) const {
    // Returns before any command is run or file is read, so developer mode works on a machine that
    // is not a board.
    if (developerMode) co_return demoEnvironment(family, demoBoardFamily);
    if (family == OnlineDriverFamily::raspberryPi) {
        auto probing = probeRaspberryPi();
        co_return co_await std::move(probing);
    }
    auto probing = probeNvidia();
    co_return co_await std::move(probing);
}

QCoro::Task<DriverEnvironment> OnlineDriverEnvironmentProbe::probeRaspberryPi() const {
    // An unreadable model becomes an empty string, which matches no board family below and so
    // leaves platformDetected false.
    const QString model =
        cleanProbeText(files_.readString(QStringLiteral("/proc/device-tree/model"))).value_or(QString());
    auto unameR = readProbeCommand(runner_, QStringLiteral("uname"), {QStringLiteral("-r")});
    const std::optional<QString> release = co_await std::move(unameR);
    auto getconf = readProbeCommand(runner_, QStringLiteral("getconf"), {QStringLiteral("LONG_BIT")});
    const std::optional<QString> bitness = co_await std::move(getconf);
    auto unameM = readProbeCommand(runner_, QStringLiteral("uname"), {QStringLiteral("-m")});
    const std::optional<QString> architecture = co_await std::move(unameM);

    std::optional<QString> kernelHeaders;
    // The release becomes part of a path, so it is used only when kernelReleasePathComponent
    // yields a component. Without one the ls is skipped and kernelHeaders stays absent.
    if (const std::optional<QString> component = kernelReleasePathComponent(release)) {
        const QString path = QStringLiteral("/lib/modules/") + *component + QStringLiteral("/build");
        // With -d, ls describes the build entry itself; without it, the contents of the directory
        // would be listed.
        auto listing = readProbeCommand(runner_, QStringLiteral("ls"), {QStringLiteral("-ld"), path});
        kernelHeaders = co_await std::move(listing);
    }
    auto kroaInfo = readProbeCommand(runner_, QStringLiteral("modinfo"), {QStringLiteral("kroa")});
    const std::optional<QString> kroa = co_await std::move(kroaInfo);
    auto krobInfo = readProbeCommand(runner_, QStringLiteral("modinfo"), {QStringLiteral("krob")});
    const std::optional<QString> krob = co_await std::move(krobInfo);
    auto overlays = readProbeShell(runner_, kPiOverlayCommand);
    const std::optional<QString> overlay = co_await std::move(overlays);
    auto grep = readProbeShell(runner_, kPiBootConfigCommand);
    const std::optional<QString> bootConfig = co_await std::move(grep);

    // Overlay files and boot lines count here as well as modinfo, so a module can be named
    // although neither modinfo answer has a value and driverDetected is false.
    const std::optional<QString> cameraModule =
        detectedCameraModule({overlay.value_or(QString()), bootConfig.value_or(QString()),
                              kroa.value_or(QString()), krob.value_or(QString())});
    const QString lowerModel = model.toLower();
    std::optional<QString> boardFamily;
    // A substring test on lowercase text: "Raspberry Pi 4 Model B Rev 1.5" gives pi4, and so does
    // "Raspberry Pi 400". A model worded "Raspberry Pi Compute Module 4" matches neither test and
    // leaves the family absent.
    if (lowerModel.contains(QLatin1String("raspberry pi 4")))
        boardFamily = QStringLiteral("pi4");
    else if (lowerModel.contains(QLatin1String("raspberry pi 5")))
        boardFamily = QStringLiteral("pi5");

    DriverEnvironment e;
    e.family = OnlineDriverFamily::raspberryPi;
    e.platformDetected = boardFamily.has_value();
    e.raspberryPiBoardFamily = boardFamily;
    e.rawEnvironment = {{"deviceTreeModel", model},
                        {"unameRelease", release.value_or(QString())},
                        {"osBitness", bitness.value_or(QString())},
                        {"architecture", architecture.value_or(QString())}};
    // Either module's modinfo is enough to count as detected. When both answered, the module
    // signal carries krob's text, the same preference detectedCameraModule has.
    e.installedDriverSignals = {{"driverDetected", probeHasValue(kroa) || probeHasValue(krob)},
                                {"kernelHeaders", signalOf(kernelHeaders)},
                                {"module", signalOf(krob ? krob : kroa)},
                                {"detectedCameraModule", signalOf(cameraModule)},
                                {"overlay", signalOf(overlay)},
                                {"bootConfig", signalOf(bootConfig)}};
    co_return e;
}

QCoro::Task<DriverEnvironment> OnlineDriverEnvironmentProbe::probeNvidia() const {
    auto dpkg = readProbeCommand(runner_, QStringLiteral("dpkg-query"),
                                 {QStringLiteral("--show"), QStringLiteral("nvidia-l4t-core")});
    const std::optional<QString> package = co_await std::move(dpkg);
    auto cat = readProbeCommand(runner_, QStringLiteral("cat"), {QStringLiteral("/etc/nv_tegra_release")});
    const std::optional<QString> releaseFile = co_await std::move(cat);
    auto unameR = readProbeCommand(runner_, QStringLiteral("uname"), {QStringLiteral("-r")});
    const std::optional<QString> release = co_await std::move(unameR);
    auto unameA = readProbeCommand(runner_, QStringLiteral("uname"), {QStringLiteral("-a")});
    const std::optional<QString> all = co_await std::move(unameA);
    auto unameM = readProbeCommand(runner_, QStringLiteral("uname"), {QStringLiteral("-m")});
    const std::optional<QString> architecture = co_await std::move(unameM);

    // The listing counts whatever find's exit status, as it did at the end of a pipeline.
    std::optional<QString> module;
    // Without a usable release there is no folder to search, so module stays absent and
    // driverDetected ends up false.
    if (const std::optional<QString> component = kernelReleasePathComponent(release)) {
        QStringList arguments{QStringLiteral("/lib/modules/") + *component, QStringLiteral("-type"),
                              QStringLiteral("f"), QStringLiteral("(")};
        bool first = true;
        // Builds "( -name kroa.ko -o -name pda3.ko … )". The first flag keeps -o from standing
        // before the first name, where find would reject the expression.
        for (const char* name : kNvidiaModuleNames) {
            if (!first) arguments << QStringLiteral("-o");
            arguments << QStringLiteral("-name") << QString::fromLatin1(name);
            first = false;
        }
        // The parentheses are passed as plain arguments to find, so they carry no backslashes,
        // unlike those in the shell commands above.
        arguments << QStringLiteral(")");
        // A failure to run find is turned into an absent module, so the remaining commands still
        // run and the probe still returns an environment.
        try {
            auto finding = runner_.run(QStringLiteral("find"), arguments);
            const ProcessCommandResult found = co_await std::move(finding);
            QString output = found.standardOutput;
            output.remove(QChar(u'\0'));
            module = firstSortedLines(output);
        } catch (...) {
            module = std::nullopt;
        }
    }
    auto systemctl = readProbeShell(runner_, kNvidiaServiceCommand);
    const std::optional<QString> service = co_await std::move(systemctl);
    auto grep = readProbeShell(runner_, kNvidiaBootConfigCommand);
    const std::optional<QString> bootConfig = co_await std::move(grep);
    auto overlays = readProbeShell(runner_, kNvidiaOverlayCommand);
    const std::optional<QString> overlay = co_await std::move(overlays);

    // The package or the release file settles it. Only when both lack a value is the uname text
    // searched, so a kernel release such as "5.15.148-tegra" is still enough to recognise the
    // board.
    bool detected = probeHasValue(package) || probeHasValue(releaseFile);
    if (!detected) {
        const QString text =
            (all.value_or(QString()) + QLatin1Char('\n') + release.value_or(QString())).toLower();
        detected = text.contains(QLatin1String("jetson")) || text.contains(QLatin1String("tegra"));
    }

    DriverEnvironment e;
    e.family = OnlineDriverFamily::nvidia;
    e.platformDetected = detected;
    e.rawEnvironment = {{"dpkgNvidiaL4tCore", package.value_or(QString())},
                        {"nvTegraRelease", releaseFile.value_or(QString())},
                        {"unameRelease", release.value_or(QString())},
                        {"unameAll", all.value_or(QString())},
                        {"architecture", architecture.value_or(QString())}};
    // Detection rests on the module files found for the running kernel release. The service, boot
    // lines and overlays are reported beside it but do not change it.
    e.installedDriverSignals = {{"driverDetected", probeHasValue(module)},
                                {"module", signalOf(module)},
                                {"service", signalOf(service)},
                                {"bootConfig", signalOf(bootConfig)},
                                {"overlay", signalOf(overlay)}};
    co_return e;
}

}  // namespace zv
