#pragma once

#include <QString>

namespace zv {

// Which build is running. Every probe answers false on any error.
class PlatformUtils {
public:
    // True when the running executable's full path contains "elinux".
    static bool isElinuxBuild();
    // True when the run time's platform version text names an x64 platform.
    static bool isX64Build();

    static bool isElinuxExecutablePath(const QString& executablePath);
    static bool isX64PlatformVersion(const QString& platformVersion);
    // The running executable's full path; empty when it cannot be read.
    static QString executablePath();
    // e.g. `Qt 6.4.2 on "linux_x64"`.
    static QString platformVersion();
};

}  // namespace zv
