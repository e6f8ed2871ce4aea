#pragma once

#include <functional>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "features/firmware_management/domain/entities/firmware_records.h"
#include "features/recondition_tool/domain/entities/recondition_firmware.h"

namespace zv {

struct FirmwareDownloadRequest;

// $HOME/.local/share/ZantriViewer/firmware; StateError "HOME environment variable not found."
struct ReconditionFirmwareCachePathResolver {
    static QString resolve();
};

// What the cache needs to know about one catalogue artifact.
struct ReconditionCacheRequest {
    QString artifactName;
    ReconditionFirmwareChannel channel = ReconditionFirmwareChannel::stable;
    ReconditionFirmwareKind kind = ReconditionFirmwareKind::usb;
    std::optional<QString> mcuSubDir;
    QString productFolderName;
    QString url;
    // The catalogue's current digest and size; a cached file is reused only when it matches.
    std::optional<QString> sha256;
    std::optional<qint64> size;
};

// Downloaded recondition firmware below <root>/recondition/<usb|sensor>/<channel>/<product>[/<mcu>].
// One file per folder: a new download replaces the older ones. Nothing is written or deleted
// outside the root.
class ReconditionFirmwareCacheStore {
public:
    using Download = std::function<QCoro::Task<void>(FirmwareDownloadRequest)>;
    using RootResolver = std::function<QString()>;
    // A cached file larger than this is no image the catalogue or the built-in set holds: it is
    // downloaded again without being read.
    static constexpr qint64 kMaxCachedImageBytes = kMaxFirmwareImageBytes;

    // The root is resolved at each use, so a missing HOME fails that use only.
    explicit ReconditionFirmwareCacheStore(
        RootResolver root = &ReconditionFirmwareCachePathResolver::resolve);

    // The local path of the artifact, downloaded through `download` unless a matching copy is there
    // (the size and the digest the catalogue lists, the digest read off the window's thread). A copy
    // larger than kMaxCachedImageBytes is logged with its path and size and downloaded again unread.
    // Something other than a regular file at that path (a folder, a pipe, a device) fails it with
    // ReconditionFirmwareCacheException naming the path and what is there, and is left alone.
    QCoro::Task<QString> cacheArtifact(ReconditionCacheRequest request, Download download) const;

    // Trimmed; path and wildcard characters become "_", and so do "", "." and "..".
    static QString sanitizeSegment(const QString& segment);
    // The URL's last segment (decoded) or else the artifact name, as a bare file name with the
    // kind's extension when it has none.
    static QString artifactFileName(const QString& artifactName, ReconditionFirmwareKind kind,
                                    const QString& url);
    QString artifactDirectory(const ReconditionCacheRequest& request) const;

private:
    static QCoro::Task<QString> cache(QString root, ReconditionCacheRequest request, Download download);

    RootResolver root_;
};

}  // namespace zv
