#pragma once

#include <functional>
#include <memory>

#include <QString>
#include <QTemporaryDir>

#include <qcoro/qcorofwd.h>

#include "features/camera_driver/domain/entities/driver_resolution.h"

namespace zv {

class CancelToken;
class HttpClient;

struct OnlineDriverPackageDownloadLimits {
    // Ceiling of a package whose size the registry did not list.
    qint64 maxPackageBytes = qint64(1024) * 1024 * 1024;
    int overallTimeoutMs = 30 * 60 * 1000;
    int stallTimeoutMs = 30 * 1000;
};

// Makes a fresh private (0700) work folder; an invalid one fails the step that asked for it.
using DriverWorkFolderFactory = std::function<std::unique_ptr<QTemporaryDir>()>;

// A fresh "qb_online_driver_XXXXXX" folder below the system's temporary folder.
std::unique_ptr<QTemporaryDir> createDriverDownloadFolder();

struct DownloadedDriverPackage {
    std::unique_ptr<QTemporaryDir> folder;  // removed with everything in it when dropped
    QString file;
};

// Downloads a driver package the registry named and checks its size and SHA-256. Only addresses the
// registry may link to are fetched (https; http only between loopback hosts); no redirect is followed.
class OnlineDriverPackageDownloader {
public:
    // Borrows the shared HTTP client, which outlives it.
    OnlineDriverPackageDownloader(HttpClient& http, QString registryBaseUrl,
                                  OnlineDriverPackageDownloadLimits limits = {},
                                  DriverWorkFolderFactory workFolder = createDriverDownloadFolder);

    // Cancelling cancel (none: no way to) ends the download with "Driver package download cancelled."
    // and removes its folder. A stalled or overlong download names its limit.
    QCoro::Task<DownloadedDriverPackage> download(DriverPackageArtifact artifact,
                                                  std::shared_ptr<const CancelToken> cancel = {}) const;

    // The last path component, trimmed, with every run of characters outside A-Z, a-z, 0-9, "_",
    // "." and "-" replaced by one "_"; empty, "." and ".." give "driver_package.tar.gz".
    static QString sanitizeFileName(const QString& name);

private:
    HttpClient& http_;
    QString registryBaseUrl_;
    OnlineDriverPackageDownloadLimits limits_;
    DriverWorkFolderFactory workFolder_;
};

}  // namespace zv
