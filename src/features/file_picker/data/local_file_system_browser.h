#pragma once

#include <dirent.h>
#include <functional>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "core/errors/app_errors.h"
#include "features/file_picker/domain/repositories/file_system_browser.h"

namespace zv {

// An operating-system failure underneath a listing; shown after the operation's prefix. reason is
// the system's short text for the error number.
class FileSystemError : public AppError {
public:
    FileSystemError(QString message, QString reason)
        : AppError(std::move(message)), reason_(std::move(reason)) {}
    QString toText() const override { return QStringLiteral("FileSystemException: ") + message(); }
    const QString& reason() const { return reason_; }

private:
    QString reason_;
};

// FileSystemBrowser over the local file system. Folder reads run on the thread pool so a slow
// mount never freezes the window; results come back on the caller's thread.
class LocalFileSystemBrowser : public FileSystemBrowser {
public:
    using DocumentsLocator = std::function<QCoro::Task<QString>()>;
    // Opens a folder for reading; tests replace it to simulate unreadable folders.
    using DirectoryOpener = std::function<DIR*(const QByteArray& path)>;
    // The home folder; throws when there is none.
    using HomeLocator = std::function<QString()>;

    // home defaults to HOME, else USERPROFILE.
    explicit LocalFileSystemBrowser(DocumentsLocator documents, DirectoryOpener opener = {},
                                    HomeLocator home = {});

    QCoro::Task<std::vector<FileSystemEntry>> listDirectories(QString path) override;
    QCoro::Task<std::vector<FileSystemEntry>> listEntries(
        QString path, std::optional<QStringList> allowedExtensions) override;
    QCoro::Task<QString> getDefaultDirectory() override;
    QString homeDirectory() const override;
    bool isAtRoot(const QString& path) const override;
    QCoro::Task<QString> navigateUp(QString path) override;

    // The path without its last segment: "/" for "/", "." for a path without any "/".
    static QString parentOf(const QString& path);
    // An absent or empty list lets every file through; otherwise the lower-cased extension
    // (the whole name when it has no ".") must equal one of the items exactly.
    static bool passesExtensionFilter(const QString& fileName, const std::optional<QStringList>& allowed);

private:
    QCoro::Task<std::vector<FileSystemEntry>> list(QString path, bool includeFiles,
                                                   std::optional<QStringList> allowed, QString failurePrefix);

    DocumentsLocator documents_;
    DirectoryOpener opener_;
    HomeLocator home_;
};

}  // namespace zv
