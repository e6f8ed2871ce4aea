/*
 * Finds the example route files below the installed asset folder and hands out copies of them. A
 * listing walks the folder tree and remembers, for each bare name, where that file lies.
 * Extraction looks the name up in that map, reads the source up to a size limit and writes the
 * copy into a temporary folder shared by the whole process. A name missing from the map is tried
 * directly in the top folder, so files in sub-folders need a listing first.
 */
#include "features/local_camera/data/services/route_config_assets.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/utils/atomic_file_writer.h"
#include "core/utils/file_utils.h"
#include "core/utils/platform_utils.h"
#include "core/utils/regular_file.h"

namespace zv {

RouteConfigAssets::RouteConfigAssets(QString assetRoot) : assetRoot_(std::move(assetRoot)) {}

RouteConfigAssets RouteConfigAssets::installed() {
    // Without a known executable path the current directory takes its place, and the assets are
    // looked for below its data folder.
    const QString exe = PlatformUtils::executablePath();
    const QString exeDir = exe.isEmpty() ? QDir::currentPath() : QFileInfo(exe).absolutePath();
    return RouteConfigAssets(exeDir + QStringLiteral("/data/") + QLatin1String(FileUtils::kAssetFolderName));
}

QString RouteConfigAssets::folder() const {
    return QDir(assetRoot_).filePath(QString::fromLatin1(kAssetPrefix));
}

QStringList RouteConfigAssets::listFileNames() {
    const QString dir = folder();
    const QFileInfo info(dir);
    // The execute right is what allows reaching files inside a folder. Checked up front because
    // QDirIterator reports no error: an unreadable folder would look like an empty one.
    if (!info.isDir() || !info.isReadable() || !info.isExecutable()) {
        throw FileSystemException(QStringLiteral("Cannot read the route config folder"), dir);
    }
    QStringList relative;
    QDirIterator it(dir, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (!name.endsWith(QLatin1String(".yaml")) && !name.endsWith(QLatin1String(".yml"))) continue;
        relative.append(QDir(dir).relativeFilePath(it.filePath()));
    }
    // Sorted before the map is filled, so the choice between equal names does not depend on
    // directory order: of a/x.yaml and b/x.yaml, x.yaml stands for a/x.yaml.
    relative.sort();
    relativePaths_.clear();
    for (const QString& path : relative) {
        const QString name = path.section(QLatin1Char('/'), -1);
        if (!relativePaths_.contains(name)) relativePaths_.insert(name, path);
    }
    QStringList names = relativePaths_.keys();
    names.sort();
    return names;
}

QString RouteConfigAssets::privateTempFolder() {
    // Made with owner-only rights under a fresh name, so nothing another user planted in the shared
    // temporary folder is followed or overwritten; kept, so activated files stay for the SDK.
    static const QString path = [] {
        // Runs once per process, so a failure is remembered too: every later call then gets the
        // empty string.
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zantriviewer-route-config-XXXXXX"));
        if (!dir.isValid()) return QString();
        dir.setAutoRemove(false);
        return dir.path();
    }();
    return path;
}

QString RouteConfigAssets::extract(const QString& fileName) const {
    // Bare names only, since the name becomes part of both the source and the target path.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName == QLatin1String("..")) {
        throw FileSystemException(QStringLiteral("Invalid route config name"), fileName);
    }
    const QString source = QDir(folder()).filePath(relativePaths_.value(fileName, fileName));
    // Listed as a file, it may be something else by now: opened without waiting, refused by kind.
    RegularFile in = RegularFile::openForReading(source);
    if (!in.isOpen()) throw FileSystemException(QStringLiteral("Cannot open file: ") + in.problem(), source);
    const std::optional<QByteArray> text = in.readAll(kMaxExampleBytes);
    if (!text) throw FileSystemException(QStringLiteral("Cannot read file: ") + in.problem(), source);
    const QString tempFolder = privateTempFolder();
    if (tempFolder.isEmpty()) {
        throw FileSystemException(QStringLiteral("Cannot create a private temporary folder"),
                                  QDir::tempPath());
    }
    const QString target = QDir(tempFolder).filePath(fileName);
    if (const auto error = AtomicFileWriter::writeWhole(target, *text)) {
        throw FileSystemException(QStringLiteral("Cannot write file: ") + *error, target);
    }
    return target;
}

}  // namespace zv
