/*
 * Turns a catalogue artifact into the path of a local file, downloading it only when the copy on
 * disk cannot be used. The request's kind, channel, product and MCU give the folder, and its URL
 * or name gives the file name. The copy at that path is then measured and, where a digest is
 * listed, hashed. A miss goes through a ".part" file that takes the final name only once the
 * download has finished, and the folder is tidied last, on a hit as well. Paths are checked
 * against the root before anything is created or deleted.
 */
#include "features/recondition_tool/data/services/recondition_firmware_cache_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "core/utils/file_digest.h"
#include "core/utils/regular_file.h"
#include "features/firmware_management/domain/repositories/firmware_repository.h"
#include "features/recondition_tool/data/services/bundled_recondition_firmware_source.h"
#include "features/recondition_tool/domain/exceptions/recondition_tool_exceptions.h"

namespace zv {

static_assert(BundledReconditionFirmwareSource::kMaxImageBytes <=
                  ReconditionFirmwareCacheStore::kMaxCachedImageBytes,
              "a built-in image fits the cache's bound");

namespace {

const QString kCacheTag = QStringLiteral("ReconditionFirmwareCacheStore");

// Works on the text of the path alone: "." and ".." are folded and symbolic links are not
// followed, so it also serves for files that do not exist yet. Paths have to pass through here
// before they are compared, or two spellings of one file would count as different.
QString cleanAbsolute(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// Refuses a path that would leave the cache root, whatever the names it was built from.
void requireBelowRoot(const QString& root, const QString& path) {
    const QString cleanRoot = cleanAbsolute(root);
    const QString cleanPath = cleanAbsolute(path);
    // The added slash keeps a sibling out: with the root "/a/firmware", "/a/firmware2/x" starts
    // with the same letters but is refused. The root itself is refused too.
    if (!cleanPath.startsWith(cleanRoot + QLatin1Char('/'))) {
        throw StateError(QStringLiteral("Firmware cache path leaves the cache folder: ") + path);
    }
}

// "48 GiB", "256.1 MiB": to a tenth, rounded up, so that a size over a bound never reads as the
// bound.
QString sizeText(qint64 bytes) {
    constexpr qint64 kMiB = qint64(1024) * 1024;
    constexpr qint64 kGiB = 1024 * kMiB;
    if (bytes < kMiB) return QStringLiteral("%1 bytes").arg(bytes);
    const qint64 unit = bytes < kGiB ? kMiB : kGiB;
    // Whole units and the remainder are scaled apart, and adding unit - 1 rounds the remainder up.
    // For 256 MiB plus one byte this is 2560 + (10 + 1048575) / 1048576 = 2561, shown as "256.1
    // MiB"; exactly 256 MiB gives 2560, shown as "256 MiB".
    const qint64 tenths = bytes / unit * 10 + ((bytes % unit) * 10 + unit - 1) / unit;
    const QString number =
        tenths % 10 == 0 ? QString::number(tenths / 10) : QString::number(double(tenths) / 10.0, 'f', 1);
    return number + (unit == kMiB ? QStringLiteral(" MiB") : QStringLiteral(" GiB"));
}

// Whether the file at the target is the artifact asked for. Looked at and read through one
// descriptor: what is no regular file (a FIFO, a folder) is never read, and cannot be swapped in
// between. The digest is read off the window's thread.
QCoro::Task<bool> reusable(QString target, ReconditionCacheRequest request) {
    RegularFile file = RegularFile::openForReading(target);
    // Something other than a file in the image's place (a folder, a pipe) is neither reused nor
    // replaced by a download: said at once, naming it, and left as it is.
    if (file.isRefused()) {
        throw ReconditionFirmwareCacheException(QStringLiteral("Cached firmware ") + target +
                                                QStringLiteral(" cannot be used: ") + file.problem());
    }
    if (!target.toLower().endsWith(reconditionKindExtension(request.kind))) co_return false;
    // A missing, unreadable or empty file is an ordinary miss, answered by a download rather than
    // an error.
    if (!file.isOpen() || file.size() <= 0) co_return false;
    // No image the catalogue or the built-in set holds is that large: not read at all.
    if (file.size() > ReconditionFirmwareCacheStore::kMaxCachedImageBytes) {
        devLogWarning(QStringLiteral("Cached firmware ") + target + QStringLiteral(" is not used: it is ") +
                          sizeText(file.size()) + QStringLiteral(", larger than any firmware image (") +
                          sizeText(ReconditionFirmwareCacheStore::kMaxCachedImageBytes) +
                          QStringLiteral("); it is downloaded again"),
                      kCacheTag,
                      LogData{{QStringLiteral("path"), target}, {QStringLiteral("size"), file.size()}});
        co_return false;
    }
    // The catalogue may have republished the artifact under the same name.
    if (request.size && *request.size >= 0 && file.size() != *request.size) co_return false;
    // A blank digest counts as none listed. The hash comes last because it reads the whole file,
    // while the checks above need only its name and size.
    if (request.sha256 && !request.sha256->trimmed().isEmpty()) {
        // The open file itself is handed over, not its path, so the bytes hashed belong to the
        // file that was measured. `file` must not be used after this.
        auto hashing =
            sha256HexOffThread(std::move(file), ReconditionFirmwareCacheStore::kMaxCachedImageBytes);
        const FileDigest digest = co_await std::move(hashing);
        // A digest that could not be computed has no hex value and counts as a mismatch, which
        // leads to a fresh download.
        const bool matches =
            digest.hex && digest.hex->compare(request.sha256->trimmed(), Qt::CaseInsensitive) == 0;
        co_return matches;
    }
    // Without a digest, a non-empty file within the bound is accepted on its extension and, if the
    // catalogue lists one, its size.
    co_return true;
}

}  // namespace

QString ReconditionFirmwareCachePathResolver::resolve() {
    const QByteArray home = qgetenv("HOME");
    if (home.isEmpty()) throw StateError(QStringLiteral("HOME environment variable not found."));
    return QString::fromLocal8Bit(home) + QStringLiteral("/.local/share/ZantriViewer/firmware");
}

ReconditionFirmwareCacheStore::ReconditionFirmwareCacheStore(RootResolver root) : root_(std::move(root)) {}

// Characters are replaced one for one, so " a/b:c " becomes "a_b_c". Dots matter only when they
// are the whole name: "../x" turns into ".._x", which is a plain folder name.
QString ReconditionFirmwareCacheStore::sanitizeSegment(const QString& segment) {
    QString s = segment.trimmed();
    for (QChar& c : s) {
        if (QStringView(u"\\/:*?\"<>|").contains(c)) c = QLatin1Char('_');
    }
    if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String("..")) return QStringLiteral("_");
    return s;
}

// An invalid URL, or one whose path ends in a slash, yields no last segment and leaves the choice
// to the artifact name. Taking only the path drops a query string.
QString ReconditionFirmwareCacheStore::artifactFileName(const QString& artifactName,
                                                        ReconditionFirmwareKind kind, const QString& url) {
    QString name;
    const QUrl parsed(url, QUrl::StrictMode);
    if (parsed.isValid()) {
        const QString last = parsed.path(QUrl::FullyDecoded).section(QLatin1Char('/'), -1);
        if (!last.trimmed().isEmpty()) name = last;
    }
    if (name.isEmpty()) name = artifactName;
    // Cut again because the artifact name may hold separators of its own. Backslashes count as
    // well, so "fw\a.bin" gives "a.bin".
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
    // Images for different MCUs of one product get separate folders; in a shared one, the clean-up
    // after caching the first would delete the second.
    if (request.kind == ReconditionFirmwareKind::sensor) {
        dir += QLatin1Char('/') +
               (request.mcuSubDir ? sanitizeSegment(*request.mcuSubDir) : QStringLiteral("none"));
    }
    return dir;
}

// Not a coroutine itself: the root is resolved before any task exists, so a StateError from the
// resolver is thrown straight at the caller. The work then runs in a static function on its own
// copies, and the store may go away while a download is under way.
QCoro::Task<QString> ReconditionFirmwareCacheStore::cacheArtifact(ReconditionCacheRequest request,
                                                                  Download download) const {
    const QString root = root_();
    return cache(root, std::move(request), std::move(download));
}

QCoro::Task<QString> ReconditionFirmwareCacheStore::cache(QString root, ReconditionCacheRequest request,
                                                          Download download) {
    // A throwaway store pinned to the resolved root, so that the folder is built from the same
    // root the checks below use.
    const ReconditionFirmwareCacheStore layout([root] { return root; });
    const QString dir = layout.artifactDirectory(request);
    const QString target =
        dir + QLatin1Char('/') + artifactFileName(request.artifactName, request.kind, request.url);
    const QString part = target + QStringLiteral(".part");
    // Must stay ahead of mkpath, which would otherwise create folders outside the root before the
    // path is refused.
    requireBelowRoot(root, target);
    if (!QDir().mkpath(dir)) throw StateError(QStringLiteral("Cannot create firmware cache folder: ") + dir);

    auto checking = reusable(target, request);
    if (!co_await std::move(checking)) {
        // A leftover of an interrupted download; each attempt starts without it.
        if (QFileInfo::exists(part)) QFile::remove(part);
        FirmwareDownloadRequest fetch;
        fetch.url = request.url;
        fetch.savePath = part;
        fetch.sha256 = request.sha256;
        fetch.size = request.size;
        auto downloading = download(fetch);
        co_await std::move(downloading);
        // Only presence and a size above zero are checked here. The listed size and digest travel
        // with the request to the download function. If that function throws, the old target is
        // still untouched.
        const QFileInfo written(part);
        if (!written.isFile() || written.size() <= 0) {
            throw StateError(QStringLiteral("Downloaded firmware artifact is invalid: ") + part);
        }
        // QFile::rename does not overwrite, so an old copy has to go first.
        if (QFileInfo::exists(target)) QFile::remove(target);
        if (!QFile::rename(part, target))
            throw StateError(QStringLiteral("Cannot move firmware into place: ") + target);
    }

    // One artifact per folder: older downloads go.
    const QString keep = cleanAbsolute(target);
    const QString keepPart = cleanAbsolute(part);
    // Lists files only, so subfolders stay. Hidden and system entries are included so that they do
    // not pile up unseen.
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
