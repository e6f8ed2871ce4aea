// A driver package as the registry's download hands it over: unpacked into a fresh private folder
// with small caps, and the installer script looked up in what came out. A package that cannot be used
// must end in OnlineDriverPackageExtractionException; any other exception, a crash, undefined
// behaviour or a file written outside the folder is a finding.
#include <cstddef>
#include <cstdint>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include "features/camera_driver/data/services/online_driver_package_extractor.h"
#include "features/camera_driver/domain/exceptions/online_driver_package_exceptions.h"
#include "fuzz_support.h"

using namespace zv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zvfuzz::InputFile input("package.tar.gz");
    const uint8_t choice = zvfuzz::takeByte(data, size);
    const QString file = QString::fromStdString(input.write(data, size));
    QTemporaryDir outer(QDir::tempPath() + QStringLiteral("/zv-fuzz-driver-XXXXXX"));
    if (!outer.isValid()) __builtin_trap();
    const QString root = outer.filePath(QStringLiteral("root"));
    if (!QDir().mkpath(root)) __builtin_trap();
    try {
        extractDriverPackageArchive(file, root, OnlineDriverPackageExtractionLimits{4 * 1024 * 1024, 256});
        const QString script =
            choice & 1 ? QStringLiteral("install.sh") : QStringLiteral("bin/../install.sh");
        OnlineDriverPackageExtractor::resolvePackageScript(root, script);
    } catch (const OnlineDriverPackageExtractionException&) {
    }
    // Nothing may appear beside the root.
    if (QDir(outer.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() != 1)
        __builtin_trap();
    return 0;
}
