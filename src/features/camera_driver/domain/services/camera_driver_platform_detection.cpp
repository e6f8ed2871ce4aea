/*
 * Finds out which board the program runs on and what driver state it has, from short commands and
 * system files. The NVIDIA service looks for telltale words in the kernel and release texts and
 * then works out the L4T version; the Raspberry Pi service derives family and adapter from the
 * device tree model and then checks headers, module, overlays and boot configuration. The static
 * parsers turn raw output into values or display text without touching the system. In demo mode
 * both detect methods return fixed data before any command or file is used.
 */
#include "features/camera_driver/domain/services/camera_driver_platform_detection.h"

#include <QRegularExpression>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "features/camera_driver/domain/services/process_command_runner.h"

namespace zv {

namespace {

// Looks in both places where Raspberry Pi systems mount the boot files; the folder that is missing
// only causes an error message, which is discarded. Sorting makes the order stable, which matters
// because overlayText shows just the first four.
const QString kOverlayCommand = QStringLiteral(
    "find /boot/firmware/overlays /boot/overlays -maxdepth 1 -type f \\( -name 'kroa*.dtbo' -o -name "
    "'krob*.dtbo' \\) -print 2>/dev/null | sort");
// Given two files, grep puts the file name and line number before each match, so the text shown
// tells which configuration a setting comes from.
const QString kBootConfigCommand = QStringLiteral(
    "grep -n \"kroa\\|krob\\|camera_auto_detect\" /boot/firmware/config.txt /boot/config.txt 2>/dev/null");

// The value of "<field>:" on the first line that carries it; empty counts as missing.
std::optional<QString> modinfoField(const QString& output, const QString& field) {
    // The field is escaped to be matched literally, and the anchor keeps it from matching inside
    // another line's value. For "filename", the line "filename:   /lib/a.ko" yields "/lib/a.ko".
    const QRegularExpression pattern(QStringLiteral("^") + QRegularExpression::escape(field) +
                                     QStringLiteral(":\\s*(.*)$"));
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = pattern.match(line.trimmed());
        if (!match.hasMatch()) continue;
        const QString value = match.captured(1).trimmed();
        // Ends the search: a later line with the same field is not consulted.
        if (value.isEmpty()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

QStringList nonEmptyTrimmedLines(const QString& text) {
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) lines << trimmed;
    }
    return lines;
}

}  // namespace

// Runs the two commands one after the other. The coroutine reads runner_ again after the first
// wait, so the service must live until the task is done.
QCoro::Task<CameraDriverSystemProbe> CameraDriverSystemProbeService::probe() const {
    CameraDriverSystemProbe probe;
    auto release = readProbeCommand(runner_, QStringLiteral("uname"), {QStringLiteral("-r")});
    const std::optional<QString> kernelRelease = co_await std::move(release);
    probe.kernelRelease = kernelRelease;
    auto machine = readProbeCommand(runner_, QStringLiteral("uname"), {QStringLiteral("-m")});
    const std::optional<QString> machineName = co_await std::move(machine);
    probe.machine = machineName;
    co_return probe;
}

std::optional<QString> NvidiaPlatformDetectionService::parseL4tRelease(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    // The dot does not match a line break, so both numbers must stand on one line: "# R36
    // (release), REVISION: 4.4, ..." gives "R36.4.4".
    static const QRegularExpression pattern(QStringLiteral("#\\s*R(\\d+)\\b.*REVISION:\\s*([0-9.]+)"));
    const QRegularExpressionMatch m = pattern.match(*text);
    if (!m.hasMatch()) return std::nullopt;
    // The character class also takes dots that end a sentence, so trailing ones are cut: "4.4."
    // becomes "4.4".
    QString revision = m.captured(2);
    while (revision.endsWith(u'.')) revision.chop(1);
    return QStringLiteral("R") + m.captured(1) + u'.' + revision;
}

std::optional<QString> NvidiaPlatformDetectionService::parseL4tPackageVersion(
    const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    // Needs three numbers and ignores what follows them, so "nvidia-l4t-core 36.4.4-1" gives
    // "R36.4.4", the same form as parseL4tRelease.
    static const QRegularExpression pattern(QStringLiteral("nvidia-l4t-core\\s+(\\d+)\\.(\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch m = pattern.match(*text);
    if (!m.hasMatch()) return std::nullopt;
    return QStringLiteral("R%1.%2.%3").arg(m.captured(1), m.captured(2), m.captured(3));
}

QCoro::Task<NvidiaDriverEnvironment> NvidiaPlatformDetectionService::detect(bool developerDemo) const {
    if (developerDemo) {
        co_return NvidiaDriverEnvironment{true, true, QStringLiteral("NVIDIA Jetson AGX Orin Developer Kit"),
                                          QStringLiteral("R36.4.4")};
    }
    auto all = readProbeCommand(runner_, QStringLiteral("uname"), {QStringLiteral("-a")});
    const std::optional<QString> unameAll = co_await std::move(all);
    const std::optional<QString> release =
        cleanProbeText(files_.readString(QString::fromLatin1(kReleaseFile)));
    // The line break keeps the end of one text and the start of the other from forming a word
    // together. Lower case is needed because the words searched for below are lower case and the
    // search is case-sensitive.
    const QString text =
        (unameAll.value_or(QString()) + QLatin1Char('\n') + release.value_or(QString())).toLower();
    // One of the words in either text is enough. The model read next does not count towards
    // detection; it is only reported.
    const bool detected = text.contains(QLatin1String("tegra")) || text.contains(QLatin1String("jetson")) ||
                          text.contains(QLatin1String("nvidia"));
    const std::optional<QString> model = cleanProbeText(
        files_.readString(QString::fromLatin1(RaspberryPiPlatformDetectionService::kDeviceTreeModelFile)));
    std::optional<QString> l4t = parseL4tRelease(release);
    // The package is asked for only on a detected board whose release text gave no version, so
    // other machines never run dpkg-query here.
    if (detected && !l4t) {
        // Images without the release file still carry the L4T core package.
        auto package = readProbeCommand(runner_, QStringLiteral("dpkg-query"),
                                        {QStringLiteral("--show"), QStringLiteral("nvidia-l4t-core")});
        l4t = parseL4tPackageVersion(co_await std::move(package));
    }
    co_return NvidiaDriverEnvironment{false, detected, model, l4t};
}

// Looks for the name anywhere in the model, ignoring case: "Raspberry Pi 4 Model B Rev 1.4" and
// "Raspberry Pi 400" are both pi4, while "Raspberry Pi Compute Module 4" is unknown, since the
// digit does not follow "Pi".
RaspberryPiBoardFamily RaspberryPiPlatformDetectionService::parseBoardFamily(
    const std::optional<QString>& model) {
    if (!model) return RaspberryPiBoardFamily::unknown;
    const QString lower = model->toLower();
    if (lower.contains(QLatin1String("raspberry pi 4"))) return RaspberryPiBoardFamily::pi4;
    if (lower.contains(QLatin1String("raspberry pi 5"))) return RaspberryPiBoardFamily::pi5;
    return RaspberryPiBoardFamily::unknown;
}

RaspberryPiDriverEnvironment RaspberryPiPlatformDetectionService::demoEnvironment(
    RaspberryPiBoardFamily family) {
    // Any family other than pi4, unknown included, gets the Raspberry Pi 5 demonstration.
    const bool pi4 = family == RaspberryPiBoardFamily::pi4;
    // Used again in the header and module paths below, so the invented environment stays
    // consistent with itself.
    const QString release =
        pi4 ? QStringLiteral("6.12.75+rpt-rpi-v8") : QStringLiteral("6.12.75+rpt-rpi-2712");
    const QString adapter = pi4 ? QStringLiteral("rpi15") : QStringLiteral("rpi22");
    RaspberryPiDriverEnvironment e;
    e.developerDemo = true;
    e.platformDetected = true;
    e.deviceTreeModel =
        pi4 ? QStringLiteral("Raspberry Pi 4 Model B") : QStringLiteral("Raspberry Pi 5 Model B");
    e.boardFamily = pi4 ? RaspberryPiBoardFamily::pi4 : RaspberryPiBoardFamily::pi5;
    e.kernelRelease = release;
    e.adapter = pi4 ? RaspberryPiKroaAdapter::rpi15 : RaspberryPiKroaAdapter::rpi22;
    e.installCheck.driverInstalled = true;
    e.installCheck.kernelHeaders = QStringLiteral("/lib/modules/") + release +
                                   QStringLiteral("/build -> /usr/src/linux-headers-") + release;
    e.installCheck.module = QStringLiteral("Installed: /lib/modules/") + release +
                            QStringLiteral("/kernel/drivers/media/i2c/kroa.ko.xz");
    e.installCheck.overlay = QStringLiteral("kroa-") + adapter + QStringLiteral(".dtbo");
    e.installCheck.bootConfig =
        pi4 ? QStringLiteral("camera_auto_detect=0; dtoverlay=kroa-rpi15")
            : QStringLiteral("camera_auto_detect=0; dtoverlay=kroa-rpi22; dtoverlay=kroa-rpi22,cam0");
    return e;
}

QString RaspberryPiPlatformDetectionService::kernelHeadersText(const QString& release,
                                                               const std::optional<QString>& listing) {
    if (!listing) return QStringLiteral("Missing: /lib/modules/") + release + QStringLiteral("/build");
    QString text = *listing;
    // Cuts the permissions, owner, size and time that ls prints before the path: "lrwxrwxrwx 1
    // root root 30 ... /lib/modules/6.12/build -> /usr/src/x" becomes "/lib/modules/6.12/build ->
    // /usr/src/x". A listing of another shape is shown whole.
    static const QRegularExpression leading(QStringLiteral("^.*\\s/lib/modules/"));
    const QRegularExpressionMatch match = leading.match(text);
    if (match.hasMatch())
        text.replace(match.capturedStart(), match.capturedLength(), QStringLiteral("/lib/modules/"));
    return text;
}

// A missing field drops its line, so output with neither field gives an empty text.
QString RaspberryPiPlatformDetectionService::moduleText(const QString& modinfo) {
    QStringList lines;
    if (const auto file = modinfoField(modinfo, QStringLiteral("filename")))
        lines << QStringLiteral("Installed: ") + *file;
    // The first word of vermagic is the kernel release the module was built for; the build flags
    // after it are left out. modinfoField never returns an empty value, so there is a first word.
    if (const auto vermagic = modinfoField(modinfo, QStringLiteral("vermagic")))
        lines << QStringLiteral("Kernel: ") +
                     vermagic->split(QRegularExpression(QStringLiteral("\\s+"))).first();
    return lines.join(QLatin1Char('\n'));
}

QString RaspberryPiPlatformDetectionService::overlayText(const std::optional<QString>& found) {
    if (!found) return QStringLiteral("No Quorbel overlay found");
    QStringList names;
    for (const QString& line : found->split(QLatin1Char('\n'))) {
        // Takes what follows the last slash: "/boot/overlays/kroa-rpi22.dtbo" becomes
        // "kroa-rpi22.dtbo". A name found in both folders is listed twice.
        const QString name = line.trimmed().section(QLatin1Char('/'), -1);
        if (!name.isEmpty()) names << name;
    }
    return names.mid(0, 4).join(QStringLiteral(", "));
}

QString RaspberryPiPlatformDetectionService::bootConfigText(const std::optional<QString>& found) {
    if (!found) return QStringLiteral("No Quorbel camera config found");
    // Blank lines are removed before the first four are taken, so they do not use up places.
    return nonEmptyTrimmedLines(*found).mid(0, 4).join(QLatin1Char('\n'));
}

// The release is taken by value, so the coroutine has its own copy however long the commands take.
// The checks run in sequence and none stops the next: a missing part becomes a text in its field.
QCoro::Task<RaspberryPiDriverInstallCheck> RaspberryPiPlatformDetectionService::installCheck(
    std::optional<QString> kernelRelease) const {
    RaspberryPiDriverInstallCheck check;
    const std::optional<QString> component = kernelReleasePathComponent(kernelRelease);
    // Without a usable path component no path is built and ls is not run, so the headers are
    // unknown and not reported as missing.
    if (!component) {
        check.kernelHeaders = QStringLiteral("Unknown");
    } else {
        const QString path = QStringLiteral("/lib/modules/") + *component + QStringLiteral("/build");
        // With -ld, ls prints the build link itself and its target, not the contents of the folder
        // it points to.
        auto listing = readProbeCommand(runner_, QStringLiteral("ls"), {QStringLiteral("-ld"), path});
        const std::optional<QString> found = co_await std::move(listing);
        check.kernelHeaders = kernelHeadersText(*component, found);
    }
    auto modinfo = readProbeCommand(runner_, QStringLiteral("modinfo"), {QStringLiteral("kroa")});
    const std::optional<QString> module = co_await std::move(modinfo);
    // Any answer from modinfo counts as installed. It tells that the module can be found, not that
    // it is loaded.
    check.driverInstalled = module.has_value();
    check.module = module ? moduleText(*module) : QStringLiteral("Not installed");
    // This and the next probe go through a shell because they need its quoting, redirection and,
    // here, a pipe.
    auto overlays = readProbeShell(runner_, kOverlayCommand);
    const std::optional<QString> overlay = co_await std::move(overlays);
    check.overlay = overlayText(overlay);
    auto grep = readProbeShell(runner_, kBootConfigCommand);
    const std::optional<QString> boot = co_await std::move(grep);
    check.bootConfig = bootConfigText(boot);
    co_return check;
}

QCoro::Task<RaspberryPiDriverEnvironment> RaspberryPiPlatformDetectionService::detect(
    bool developerDemo, RaspberryPiBoardFamily developerBoardFamily) const {
    if (developerDemo) co_return demoEnvironment(developerBoardFamily);
    RaspberryPiDriverEnvironment e;
    e.deviceTreeModel = cleanProbeText(files_.readString(QString::fromLatin1(kDeviceTreeModelFile)));
    e.boardFamily = parseBoardFamily(e.deviceTreeModel);
    auto release = readProbeCommand(runner_, QStringLiteral("uname"), {QStringLiteral("-r")});
    const std::optional<QString> kernelRelease = co_await std::move(release);
    e.kernelRelease = kernelRelease;
    // Chosen from the board alone, with rpi15 also for an unknown one; the 2-lane profile plays no
    // part here and is applied by RaspberryPiAdapterMapper.
    e.adapter = e.boardFamily == RaspberryPiBoardFamily::pi5 ? RaspberryPiKroaAdapter::rpi22
                                                             : RaspberryPiKroaAdapter::rpi15;
    // Needs the kernel release read above for the headers path. It runs on unknown boards too, so
    // the check is filled in even when platformDetected ends up false.
    auto checking = installCheck(e.kernelRelease);
    const RaspberryPiDriverInstallCheck check = co_await std::move(checking);
    e.installCheck = check;
    e.platformDetected = e.boardFamily != RaspberryPiBoardFamily::unknown;
    co_return e;
}

}  // namespace zv
