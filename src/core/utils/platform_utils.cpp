/*
 * Answers which build is running by searching two strings: the executable's path and a version
 * text assembled from Qt's system information. isElinuxBuild and isX64Build each fetch their
 * string afresh and hand it to the matching text test, turning an exception into false.
 */
#include "core/utils/platform_utils.h"

#include <QFileInfo>
#include <QSysInfo>

namespace zv {

bool PlatformUtils::isElinuxExecutablePath(const QString& executablePath) {
    // Case counts here, and a folder name matches as well: /opt/elinux/app is accepted.
    return executablePath.contains(QStringLiteral("elinux"));
}

bool PlatformUtils::isX64PlatformVersion(const QString& platformVersion) {
    const QString lower = platformVersion.toLower();
    return lower.contains(QStringLiteral("x64")) || lower.contains(QStringLiteral("amd64"));
}

QString PlatformUtils::executablePath() {
    // Read per call and without QCoreApplication, so it works before start-up and in workers.
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

QString PlatformUtils::platformVersion() {
    QString arch = QSysInfo::buildCpuArchitecture();
    // x86_64 contains neither x64 nor amd64, so without this renaming isX64PlatformVersion would
    // miss it.
    if (arch == QStringLiteral("x86_64"))
        arch = QStringLiteral("x64");
    else if (arch == QStringLiteral("i386"))
        arch = QStringLiteral("ia32");
    return QStringLiteral("Qt %1 on \"%2_%3\"")
        .arg(QString::fromLatin1(qVersion()), QSysInfo::kernelType(), arch);
}

bool PlatformUtils::isElinuxBuild() {
    try {
        return isElinuxExecutablePath(executablePath());
    } catch (...) {
        return false;
    }
}

bool PlatformUtils::isX64Build() {
    try {
        return isX64PlatformVersion(platformVersion());
    } catch (...) {
        return false;
    }
}

}  // namespace zv
