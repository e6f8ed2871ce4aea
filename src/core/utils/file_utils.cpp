/*
 * Finds files bundled beside the executable and picks the lone file of a folder. The one-argument
 * resolveAssetPath supplies the executable's folder to the two-argument one, and
 * getSingleFileInDirectory resolves its folder the same way before listing it. A relative path
 * with nothing bundled under it comes back unchanged, so it then depends on the working directory.
 */
#include "core/utils/file_utils.h"

#include <QDir>
#include <QFileInfo>

#include "core/utils/platform_utils.h"

namespace zv {

QString FileUtils::resolveAssetPath(const QString& path) {
    const QString exe = PlatformUtils::executablePath();
    if (exe.isEmpty()) return path;
    return resolveAssetPath(path, QFileInfo(exe).absolutePath());
}

QString FileUtils::resolveAssetPath(const QString& path, const QString& executableDir) {
    if (QDir::isAbsolutePath(path)) return path;
    QString bundled =
        executableDir + QStringLiteral("/data/") + QLatin1String(kAssetFolderName) + QLatin1Char('/') + path;
    if (QFileInfo::exists(bundled)) return bundled;
    return path;
}

QString FileUtils::getSingleFileInDirectory(const QString& directoryPath) {
    const QString resolved = resolveAssetPath(directoryPath);
    const QFileInfo info(resolved);
    if (!info.exists() || !info.isDir())
        throw FileSystemException(QStringLiteral("Directory does not exist"), resolved);
    QStringList files;
    // Hidden entries are listed too, so a folder with a.bin and .b counts two files and is
    // refused.
    const auto entries =
        QDir(resolved).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries) {
        // isFile() follows links, so links need their own test.
        if (e.isSymLink() || !e.isFile()) continue;
        files << e.absoluteFilePath();
    }
    if (files.isEmpty()) throw FileSystemException(QStringLiteral("No files found in directory"), resolved);
    if (files.size() != 1) {
        throw FileSystemException(
            QStringLiteral("Expected a single file but found ") + QString::number(files.size()), resolved);
    }
    return files.front();
}

}  // namespace zv
