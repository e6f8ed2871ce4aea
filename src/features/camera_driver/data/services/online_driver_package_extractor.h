#pragma once

#include <memory>

#include <QString>
#include <QTemporaryDir>

#include <qcoro/qcorofwd.h>

#include "features/camera_driver/data/services/online_driver_package_downloader.h"

namespace zv {

struct OnlineDriverPackageExtractionLimits {
    qint64 maxUnpackedBytes = qint64(4) * 1024 * 1024 * 1024;
    int maxEntries = 20000;
};

// A fresh "qb_online_driver_extract_XXXXXX" folder below the system's temporary folder.
std::unique_ptr<QTemporaryDir> createDriverExtractFolder();

struct ExtractedDriverPackage {
    std::unique_ptr<QTemporaryDir> folder;  // removed with everything in it when dropped
    QString root;
};

// Unpacks a gzip-compressed tar file into root, entry by entry from the file (never the whole
// package in memory). Every entry must stay inside root by its path components: an absolute name or
// one with a ".." component fails the extraction. Links, devices and other special entries become
// empty ordinary files; modes and owners from the archive are not applied. Throws
// OnlineDriverPackageExtractionException; what was written stays for the caller to remove.
void extractDriverPackageArchive(const QString& packageFile, const QString& root,
                                 const OnlineDriverPackageExtractionLimits& limits);

// Unpacks a verified package into a private folder and finds its installer script.
class OnlineDriverPackageExtractor {
public:
    explicit OnlineDriverPackageExtractor(OnlineDriverPackageExtractionLimits limits = {},
                                          DriverWorkFolderFactory extractFolder = createDriverExtractFolder)
        : limits_(limits), extractFolder_(std::move(extractFolder)) {}

    // Unpacks on a worker thread. On a failure the folder goes with everything written so far.
    QCoro::Task<ExtractedDriverPackage> extract(QString packageFile) const;

    // The installer script at scriptPath inside root, or inside root's one top folder when that is
    // all root holds; both places are checked to stay within their folder before either is looked
    // at. The script must be a regular file reached through no symbolic link; it is made executable
    // for its owner, and have content: a link entry (unpacked as an empty file) fails, naming
    // packageName and the entry.
    static QString resolvePackageScript(const QString& root, const QString& scriptPath,
                                        const QString& packageName = {});

private:
    OnlineDriverPackageExtractionLimits limits_;
    DriverWorkFolderFactory extractFolder_;
};

}  // namespace zv
