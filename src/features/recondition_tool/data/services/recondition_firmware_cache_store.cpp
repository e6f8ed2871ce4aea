#include "features/recondition_tool/data/services/recondition_firmware_cache_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "core/errors/app_errors.h"
#include "core/utils/regular_file.h"
#include "features/firmware_management/domain/repositories/firmware_repository.h"
#include "features/recondition_tool/domain/exceptions/recondition_tool_exceptions.h"

namespace zv {

namespace {

QString cleanAbsolute(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// Refuses a path that would leave the cache root, whatever the names it was built from.
void requireBelowRoot(const QString& root, const QString& path) {
    const QString cleanRoot = cleanAbsolute(root);
    const QString cleanPath = cleanAbsolute(path);
    if (!cleanPath.startsWith(cleanRoot + QLatin1Char('/'))) {
        throw StateError(QStringLiteral("Firmware cache path leaves the cache folder: ") + path);
    }
}

bool reusable(const QString& target, const ReconditionCacheRequest& request) {
    // Looked at and read through one descriptor: what is no regular file (a FIFO, a folder) is never
    // read, and cannot be swapped in between.
    RegularFile file = RegularFile::openForReading(target);
    // Something other than a file in the image's place (a folder, a pipe) is neither reused nor
    // replaced by a download: said at once, naming it, and left as it is.
    if (file.isRefused()) {
        throw ReconditionFirmwareCacheException(QStringLiteral("Cached firmware ") + target +
                                                QStringLiteral(" cannot be used: ") + file.problem());
    }
    if (!target.toLower().endsWith(reconditionKindExtension(request.kind))) return false;
    if (!file.isOpen() || file.size() <= 0) return false;
    // The catalogue may have republished the artifact under the same name.
    if (request.sha256 && !request.sha256->trimmed().isEmpty()) {
        const auto digest = file.sha256Hex();
        return digest && digest->compare(request.sha256->trimmed(), Qt::CaseInsensitive) == 0;
    }
    return true;
}

}  // namespace

QString ReconditionFirmwareCachePathResolver::resolve() {
    const QByteArray home = qgetenv("HOME");
    if (home.isEmpty()) throw StateError(QStringLiteral("HOME environment variable not found."));
    return QString::fromLocal8Bit(home) + QStringLiteral("/.local/share/ZantriViewer/firmware");
}

ReconditionFirmwareCacheStore::ReconditionFirmwareCacheStore(RootResolver root) : root_(std::move(root)) {}

QString ReconditionFirmwareCacheStore::sanitizeSegment(const QString& segment) {
    QString s = segment.trimmed();
    for (QChar& c : s) {
        if (QStringView(u"\\/:*?\"<>|").contains(c)) c = QLatin1Char('_');
    }
    if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String("..")) return QStringLiteral("_");
    return s;
}

QString ReconditionFirmwareCacheStore::artifactFileName(const QString& artifactName,
                                                        ReconditionFirmwareKind kind, const QString& url) {
    QString name;
    const QUrl parsed(url, QUrl::StrictMode);
    if (parsed.isValid()) {
        const QString last = parsed.path(QUrl::FullyDecoded).section(QLatin1Char('/'), -1);
        if (!last.trimmed().isEmpty()) name = last;
    }
    if (name.isEmpty()) name = artifactName;
    name = name.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        name = QStringLiteral("firmware");
    }
    if (QFileInfo(name).suffix().isEmpty()) name += reconditionKindExtension(kind);
    return name;
}

QString ReconditionFirmwareCacheStore::artifactDirectory(const ReconditionCacheRequest& request) const {
    QString dir = root_() + QStringLiteral("/recondition/") + reconditionKindFolder(request.kind) +
                  QLatin1Char('/') + reconditionChannelText(request.channel) + QLatin1Char('/') +
                  sanitizeSegment(request.productFolderName);
    if (request.kind == ReconditionFirmwareKind::sensor) {
        dir += QLatin1Char('/') +
               (request.mcuSubDir ? sanitizeSegment(*request.mcuSubDir) : QStringLiteral("none"));
    }
    return dir;
}

QCoro::Task<QString> ReconditionFirmwareCacheStore::cacheArtifact(ReconditionCacheRequest request,
                                                                  Download download) const {
    const QString root = root_();
    return cache(root, std::move(request), std::move(download));
}

QCoro::Task<QString> ReconditionFirmwareCacheStore::cache(QString root, ReconditionCacheRequest request,
                                                          Download download) {
    const ReconditionFirmwareCacheStore layout([root] { return root; });
    const QString dir = layout.artifactDirectory(request);
    const QString target =
        dir + QLatin1Char('/') + artifactFileName(request.artifactName, request.kind, request.url);
    const QString part = target + QStringLiteral(".part");
    requireBelowRoot(root, target);
    if (!QDir().mkpath(dir)) throw StateError(QStringLiteral("Cannot create firmware cache folder: ") + dir);

    if (!reusable(target, request)) {
        if (QFileInfo::exists(part)) QFile::remove(part);
        FirmwareDownloadRequest fetch;
        fetch.url = request.url;
        fetch.savePath = part;
        fetch.sha256 = request.sha256;
        fetch.size = request.size;
        auto downloading = download(fetch);
        co_await std::move(downloading);
        const QFileInfo written(part);
        if (!written.isFile() || written.size() <= 0) {
            throw StateError(QStringLiteral("Downloaded firmware artifact is invalid: ") + part);
        }
        if (QFileInfo::exists(target)) QFile::remove(target);
        if (!QFile::rename(part, target))
            throw StateError(QStringLiteral("Cannot move firmware into place: ") + target);
    }

    // One artifact per folder: older downloads go.
    const QString keep = cleanAbsolute(target);
    const QString keepPart = cleanAbsolute(part);
    const auto entries =
        QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries) {
        const QString path = cleanAbsolute(e.absoluteFilePath());
        if (path == keep || path == keepPart || e.isSymLink()) continue;
        requireBelowRoot(root, path);
        QFile::remove(path);
    }
    co_return target;
}

}  // namespace zv
