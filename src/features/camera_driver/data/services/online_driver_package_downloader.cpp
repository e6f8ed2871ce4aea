/*
 * Fetches a driver package into a private folder and hands it over only after its size and SHA-256
 * match the registry's data. The download runs in a fixed order: metadata and address are checked
 * before any folder is made, the transfer is capped while it runs, and the finished file is
 * measured and then hashed. The folder belongs to the result object from the start, so an
 * exception at a later step removes the partial file with it. Errors of the HTTP client are turned
 * into OnlineDriverPackageException with a message for the user.
 */
#include "features/camera_driver/data/services/online_driver_package_downloader.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include "core/async/cancel_token.h"
#include "core/config/service_address_rules.h"
#include "core/services/http_client.h"
#include "core/utils/file_digest.h"
#include "core/utils/regular_file.h"
#include "features/camera_driver/domain/exceptions/online_driver_package_exceptions.h"

namespace zv {

namespace {

const QString kDefaultPackageName = QStringLiteral("driver_package.tar.gz");

// "30 s", "30 min", "250 ms": the largest unit that states the limit exactly.
QString downloadLimitText(int ms) {
    // 1800000 gives "30 min"; 90000 is no whole number of minutes and gives "90 s"; 1500 gives
    // "1500 ms".
    if (ms >= 60000 && ms % 60000 == 0) return QStringLiteral("%1 min").arg(ms / 60000);
    if (ms >= 1000 && ms % 1000 == 0) return QStringLiteral("%1 s").arg(ms / 1000);
    return QStringLiteral("%1 ms").arg(ms);
}

// Registry text shown in a message: control characters as "?", cut at 300 characters.
QString shownRegistryText(const QString& text) {
    QString shown = text.left(300);
    for (QChar& c : shown) {
        if (c.category() == QChar::Other_Control) c = u'?';
    }
    return text.size() > 300 ? shown + QStringLiteral("...") : shown;
}

}  // namespace

std::unique_ptr<QTemporaryDir> createDriverDownloadFolder() {
    // mkdtemp: a new folder, private to the user, never one that existed.
    return std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qb_online_driver_XXXXXX"));
}

OnlineDriverPackageDownloader::OnlineDriverPackageDownloader(HttpClient& http, QString registryBaseUrl,
                                                             OnlineDriverPackageDownloadLimits limits,
                                                             DriverWorkFolderFactory workFolder)
    : http_(http),
      registryBaseUrl_(std::move(registryBaseUrl)),
      limits_(limits),
      workFolder_(std::move(workFolder)) {}

QString OnlineDriverPackageDownloader::sanitizeFileName(const QString& name) {
    // Taking what follows the last slash drops any folder part: "../a/driver v2.tar.gz" becomes
    // "driver_v2.tar.gz". A name ending in a slash leaves nothing and falls back to the default.
    const QString last = name.section(QLatin1Char('/'), -1).trimmed();
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        return kDefaultPackageName;
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.-]+"));
    QString sanitized = last;
    sanitized.replace(unsafe, QStringLiteral("_"));
    return sanitized;
}

// The artifact and the token are held by value across the waits, but http_ and limits_ are read
// through this object, so the downloader must outlive the task.
QCoro::Task<DownloadedDriverPackage> OnlineDriverPackageDownloader::download(
    DriverPackageArtifact artifact, std::shared_ptr<const CancelToken> cancel) const {
    if (!artifact.hasRequiredMetadata()) {
        throw OnlineDriverPackageException(
            QStringLiteral("Driver package artifact is missing URL or SHA-256 metadata."));
    }
    // Strict parsing makes a malformed address invalid, where the tolerant mode would try to
    // repair it.
    const QUrl url(artifact.url, QUrl::StrictMode);
    if (!ServiceAddressRules::isAllowedLinkedUrl(QUrl(registryBaseUrl_), url)) {
        // The address as the registry sent it (an invalid one has no parsed form to show).
        const QString shown =
            url.isValid() ? url.toString(QUrl::RemoveUserInfo) : shownRegistryText(artifact.url);
        throw OnlineDriverPackageException(QStringLiteral("Refusing driver package address: \"") + shown +
                                           u'"');
    }
    DownloadedDriverPackage package;
    package.folder = workFolder_();
    // The factory can be replaced by the caller, so a null folder is handled as well as an invalid
    // one.
    if (!package.folder || !package.folder->isValid()) {
        throw OnlineDriverPackageException(QStringLiteral("Cannot create a private work folder: ") +
                                           (package.folder ? package.folder->errorString() : QString()));
    }
    package.file = package.folder->path() + QLatin1Char('/') + sanitizeFileName(artifact.fallbackFileName());

    // The most the package may hold: its listed size, within the ceiling.
    const qint64 maxBytes = artifact.sizeBytes
                                ? std::min(std::max<qint64>(*artifact.sizeBytes, 0), limits_.maxPackageBytes)
                                : limits_.maxPackageBytes;
    HttpRequestOptions options;
    // A listed size of 5000 allows 5000 bytes, a negative one allows 0, and one above the ceiling
    // is cut to the ceiling; without a listed size the ceiling itself applies.
    options.maxAnswerBytes = maxBytes;
    // The two limits work side by side: this one bounds the whole transfer, the next one the time
    // without progress, so a slow but moving download is not taken for a stalled one.
    options.transferTimeoutMs = limits_.overallTimeoutMs;
    options.stallTimeoutMs = limits_.stallTimeoutMs;
    options.cancel = cancel;
    options.headers.push_back({"User-Agent", kAppUserAgent});
    // How far the body came and what the server announced (-1: nothing), to say where it was cut.
    qint64 received = 0;
    qint64 announced = -1;
    try {
        // The callback writes to locals of this coroutine, whose last values the handler below
        // uses to say how far the body came.
        auto downloading = http_.downloadToFile(url, package.file, options, [&](qint64 bytes, qint64 total) {
            received = bytes;
            announced = total;
        });
        co_await std::move(downloading);
    } catch (const HttpException& e) {
        // The branches go from specific to general and each one throws, so the last message is
        // reached only by failures that none of them claimed.
        if (e.kind() == HttpErrorKind::tooLarge) {
            // With a listed size, going past the cap reads as a mismatch with the registry;
            // without one, just the ceiling can have been passed.
            if (artifact.sizeBytes) {
                throw OnlineDriverPackageException(QStringLiteral("Driver package size mismatch. Expected ") +
                                                   QString::number(*artifact.sizeBytes) +
                                                   QStringLiteral(" bytes, got more."));
            }
            throw OnlineDriverPackageException(QStringLiteral("Driver package is larger than its limit of ") +
                                               QString::number(limits_.maxPackageBytes) +
                                               QStringLiteral(" bytes."));
        }
        if (e.kind() == HttpErrorKind::cancelled)
            throw OnlineDriverPackageException(QStringLiteral("Driver package download cancelled."));
        if (e.kind() == HttpErrorKind::stallTimeout || e.kind() == HttpErrorKind::connectionTimeout) {
            throw OnlineDriverPackageException(
                QStringLiteral("Driver package download failed: no data moved for ") +
                downloadLimitText(limits_.stallTimeoutMs) + u'.');
        }
        if (e.kind() == HttpErrorKind::transferTimeout) {
            throw OnlineDriverPackageException(
                QStringLiteral("Driver package download failed: the download took longer than ") +
                downloadLimitText(limits_.overallTimeoutMs) + u'.');
        }
        // A badResponse whose status lies within 200 to 299 is no status failure and falls through
        // to the client's own message.
        const bool statusFailure = e.kind() == HttpErrorKind::badResponse && e.statusCode() &&
                                   (*e.statusCode() < 200 || *e.statusCode() > 299);
        if (statusFailure) {
            throw OnlineDriverPackageException(QStringLiteral("Driver package download failed with HTTP ") +
                                               QString::number(*e.statusCode()) + u'.');
        }
        // A good answer whose body stopped short: the server (or something between) closed the
        // connection; how far it came tells a flaky network from a package the server cannot send.
        const bool cutShort = e.kind() == HttpErrorKind::connection && e.statusCode() &&
                              *e.statusCode() >= 200 && *e.statusCode() <= 299;
        if (cutShort) {
            // The server's announced length is preferred, then the registry's size. With 400 bytes
            // received and 1000 announced the text ends in "400 of 1000 bytes."; with neither
            // known it states just the 400.
            const qint64 expected = announced >= 0 ? announced : artifact.sizeBytes.value_or(-1);
            throw OnlineDriverPackageException(
                QStringLiteral("Driver package download failed: the server closed the connection after ") +
                (expected >= 0 ? QStringLiteral("%1 of %2 bytes.").arg(received).arg(expected)
                               : QStringLiteral("%1 bytes.").arg(received)));
        }
        // No answer at all (refused, no such host, a redirect) or the file could not be written:
        // the client's reason.
        throw OnlineDriverPackageException(QStringLiteral("Driver package download failed: ") + e.message() +
                                           (e.message().endsWith(u'.') ? QString() : QStringLiteral(".")));
    }

    const QFileInfo info(package.file);
    if (!info.exists())
        throw OnlineDriverPackageException(QStringLiteral("Driver package download did not create a file."));
    // The cap has already stopped a body that is too long, so this mainly catches a short one: 990
    // bytes on disk against 1000 listed is refused before any hashing.
    if (artifact.sizeBytes && info.size() != *artifact.sizeBytes) {
        throw OnlineDriverPackageException(
            QStringLiteral("Driver package size mismatch. Expected ") + QString::number(*artifact.sizeBytes) +
            QStringLiteral(" bytes, got ") + QString::number(info.size()) + QStringLiteral(" bytes."));
    }
    // Read on the pool, at most as much as the download was allowed (a file grown since has no
    // digest); the cancel stops the reading too.
    auto hashing = sha256HexOffThread(RegularFile::openForReading(package.file), maxBytes, cancel);
    const FileDigest digest = co_await std::move(hashing);
    // Checked before the digests are compared; otherwise a cancel during hashing, which leaves no
    // digest, would be reported as a checksum mismatch.
    if (cancel && cancel->isCancelled())
        throw OnlineDriverPackageException(QStringLiteral("Driver package download cancelled."));
    const std::optional<QString>& actual = digest.hex;
    // Only the registry's value is lowered, so the comparison relies on the computed digest being
    // lower-case hex.
    const QString expected = artifact.sha256.toLower();
    // A missing digest fails just like a different one, and the message then shows nothing after
    // "got".
    if (!actual || *actual != expected) {
        throw OnlineDriverPackageException(QStringLiteral("Driver package checksum mismatch. Expected ") +
                                           expected + QStringLiteral(", got ") + actual.value_or(QString()) +
                                           QStringLiteral("."));
    }
    // The package is moved because its folder has a single owner. From here on the caller must
    // keep the object for as long as it needs the file.
    co_return std::move(package);
}

}  // namespace zv
