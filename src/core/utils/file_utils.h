#pragma once

#include <QString>

#include "core/errors/app_errors.h"

namespace zv {

// "FileSystemException: <message>, path = '<path>'"
class FileSystemException : public AppError {
public:
    FileSystemException(QString message, QString path)
        : AppError(std::move(message)), path_(std::move(path)) {}
    const QString& path() const { return path_; }
    QString toText() const override {
        return QStringLiteral("FileSystemException: ") + message() + QStringLiteral(", path = '") + path_ +
               QStringLiteral("'");
    }

private:
    QString path_;
};

class FileUtils {
public:
    // Below the executable's folder, where the bundle keeps its assets.
    static constexpr const char* kAssetFolderName = "app_assets";

    // An absolute path unchanged; a relative path below <executable folder>/data/app_assets/ when
    // something exists there, else unchanged.
    static QString resolveAssetPath(const QString& path);
    static QString resolveAssetPath(const QString& path, const QString& executableDir);

    // The one regular file directly inside the folder (sub-folders and links ignored). Throws
    // FileSystemException "Directory does not exist", "No files found in directory" or
    // "Expected a single file but found <n>".
    static QString getSingleFileInDirectory(const QString& directoryPath);
};

}  // namespace zv
