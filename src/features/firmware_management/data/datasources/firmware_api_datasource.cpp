/*
 * Reads the firmware catalogue over HTTP and downloads firmware images. The get methods build a
 * path, load the answer through requireMap() and turn the JSON object into a DTO. downloadFile()
 * writes into a private folder beside the target, checks lengths and digest there, and only then
 * renames the file into place, so the steps must keep that order. Failures travel as exceptions to
 * whoever awaits the task.
 */
#include "features/firmware_management/data/datasources/firmware_api_datasource.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "core/async/cancel_token.h"
#include "core/errors/app_errors.h"
#include "core/services/http_client.h"
#include "core/utils/file_digest.h"
#include "core/utils/regular_file.h"
#include "features/firmware_management/data/services/firmware_download_rules.h"
#include "features/firmware_management/domain/services/firmware_folder_owner_lock.h"

namespace zv {

using Json = nlohmann::ordered_json;

namespace {

// Keeps a value inside one path segment: "a/b c" becomes "a%2Fb%20c", so its slash cannot start a
// new segment.
QString component(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// Loads a whole answer and checks it is a JSON object.
QCoro::Task<Json> requireMap(HttpClient* http, QString base, QString pathAndQuery, FirmwareApiLimits limits) {
    // The strings and limits are parameters by value, so the coroutine has its own copies across
    // the co_await. The client is a bare pointer and must outlive the task.
    const QUrl baseUrl(base);
    FirmwareDownloadRules::requireSafeBaseUrl(baseUrl);
    // The path is already percent-encoded, so it is parsed as encoded text; encoding it again
    // would turn %2F into %252F.
    const QUrl url = QUrl::fromEncoded((base + pathAndQuery).toUtf8(), QUrl::StrictMode);
    HttpRequestOptions options;
    options.connectTimeoutMs = limits.connectTimeoutMs;
    options.stallTimeoutMs = limits.stallTimeoutMs;
    options.transferTimeoutMs = limits.transferTimeoutMs;
    options.headers.push_back({"User-Agent", kAppUserAgent});
    auto task = http->get(url, options);
    const HttpResponse response = co_await std::move(task);
    // Anything outside 200 to 299 ends here with its status code. The address in the message
    // leaves out user name and password.
    if (response.statusCode < 200 || response.statusCode > 299) {
        throw HttpException(HttpErrorKind::badResponse,
                            QStringLiteral("HTTP ") + QString::number(response.statusCode) +
                                QStringLiteral(" for ") + url.toString(QUrl::RemoveUserInfo),
                            response.statusCode);
    }
    Json body = firmwareAnswerObject(response.body);
    co_return body;
}

}  // namespace

// All trailing slashes are cut from the base, because the paths begin with one and would otherwise
// give a double slash. The client is held by reference and must outlive this object.
FirmwareApiDatasourceImpl::FirmwareApiDatasourceImpl(HttpClient& http, QString baseUrl,
                                                     FirmwareApiLimits limits)
    : http_(http), baseUrl_(std::move(baseUrl)), limits_(limits) {
    while (baseUrl_.endsWith(QLatin1Char('/'))) baseUrl_.chop(1);
}

QString FirmwareApiDatasourceImpl::versionsPath(const QString& product, FirmwareKind kind) {
    return QStringLiteral("/api/v1/products/") + component(product) + QLatin1Char('/') +
           firmwareKindWire(kind) + QStringLiteral("/versions");
}

// Gives only the text after the question mark, which the callers add themselves. For none the mcu
// parameter is left out altogether.
QString FirmwareApiDatasourceImpl::query(FirmwareChannel channel, FirmwareMcuType mcu) {
    QString q = QStringLiteral("channel=") + firmwareChannelWire(channel);
    if (mcu != FirmwareMcuType::none) q += QStringLiteral("&mcu=") + firmwareMcuWire(mcu);
    return q;
}

QCoro::Task<FirmwareProductDto> FirmwareApiDatasourceImpl::getProduct(QString product) {
    const QString path =
        QStringLiteral("/api/v1/products/") + component(product) + QStringLiteral("?include_versions=none");
    auto task = requireMap(&http_, baseUrl_, path, limits_);
    const Json map = co_await std::move(task);
    co_return FirmwareProductDto::fromMap(map);
}

QCoro::Task<FirmwareSeriesDetailDto> FirmwareApiDatasourceImpl::getSeriesDetail(QString series) {
    const QString path = QStringLiteral("/api/v1/series/") + component(series);
    auto task = requireMap(&http_, baseUrl_, path, limits_);
    const Json map = co_await std::move(task);
    co_return FirmwareSeriesDetailDto::fromMap(map);
}

QCoro::Task<FirmwareVersionsResponseDto> FirmwareApiDatasourceImpl::getVersions(QString product,
                                                                                FirmwareKind kind,
                                                                                FirmwareChannel channel,
                                                                                FirmwareMcuType mcu) {
    const QString path = versionsPath(product, kind) + QLatin1Char('?') + query(channel, mcu);
    auto task = requireMap(&http_, baseUrl_, path, limits_);
    const Json map = co_await std::move(task);
    co_return FirmwareVersionsResponseDto::fromMap(map);
}

QCoro::Task<FirmwareLatestResponseDto> FirmwareApiDatasourceImpl::getLatestVersion(QString product,
                                                                                   FirmwareKind kind,
                                                                                   FirmwareChannel channel,
                                                                                   FirmwareMcuType mcu) {
    const QString path = versionsPath(product, kind) + QStringLiteral("/latest?") + query(channel, mcu);
    auto task = requireMap(&http_, baseUrl_, path, limits_);
    const Json map = co_await std::move(task);
    co_return FirmwareLatestResponseDto::fromMap(map);
}

QCoro::Task<FirmwareVersionDetailDto> FirmwareApiDatasourceImpl::getVersionDetail(
    QString product, FirmwareKind kind, FirmwareChannel channel, FirmwareMcuType mcu, QString version) {
    // The version is encoded like the product, so "1.0+b2" is sent as "1.0%2Bb2".
    const QString path = versionsPath(product, kind) + QLatin1Char('/') + component(version) +
                         QLatin1Char('?') + query(channel, mcu);
    auto task = requireMap(&http_, baseUrl_, path, limits_);
    const Json map = co_await std::move(task);
    co_return FirmwareVersionDetailDto::fromMap(map);
}

QCoro::Task<> FirmwareApiDatasourceImpl::downloadFile(FirmwareDownloadRequest request) {
    const QUrl url(request.url);
    FirmwareDownloadRules::requireSafeArtifactUrl(QUrl(baseUrl_), url);
    const QFileInfo target(request.savePath);
    const QString fileName = target.fileName();
    // Builds the error without throwing it. The checks below share this one message, so it does
    // not tell which of them failed.
    const auto failed = [&fileName] {
        return StateError(QStringLiteral("Firmware download failed verification: ") + fileName);
    };
    // A path that ends in a slash has an empty file name and is refused here, before anything is
    // created on disk.
    if (fileName.isEmpty() || target.isDir()) {
        throw StateError(QStringLiteral("Firmware download target is not a file: ") + request.savePath);
    }

    // 0700 and unguessable, on the target's file system so the final move is one rename.
    QTemporaryDir privateDir(target.absolutePath() + QStringLiteral("/.firmware-download-XXXXXX"));
    // When a later step throws, the destructor of privateDir removes the folder with the partial
    // file, and a file already at the target stays as it was.
    if (!privateDir.isValid()) {
        throw StateError(QStringLiteral("Cannot prepare firmware download in ") + target.absolutePath() +
                         QStringLiteral(": ") + privateDir.errorString());
    }
    // Another running copy of the program leaves the folder alone while this download lasts.
    const FirmwareFolderOwnerLock owner(privateDir.path());
    // The lock is declared after the folder and so is destroyed before it: it is released first,
    // then the folder goes.
    if (!owner.isLocked()) {
        throw StateError(QStringLiteral("Cannot prepare firmware download in ") + target.absolutePath() +
                         QStringLiteral(": ") + owner.errorString());
    }
    const QString partPath = privateDir.filePath(QStringLiteral("download"));

    // The body as it was sent: the bytes that came and the length the answer announced (-1: none).
    struct Sent {
        qint64 received = 0;
        qint64 announced = -1;
    };
    auto sent = std::make_shared<Sent>();  // shared: the progress callback fills it, the check reads it
    auto userProgress = request.progress;
    HttpClient::Progress progress = [sent, userProgress](qint64 received, qint64 total) {
        sent->received = received;
        // A negative total means that no length is known, so it must not overwrite a length
        // announced earlier.
        if (total >= 0) sent->announced = total;
        if (userProgress) userProgress(received, total);
    };
    // Connecting and stalling have the same limits as catalogue requests, but the whole transfer
    // has its own. The byte cap is the smaller of listed size and limit: 900 listed under a limit
    // of 1000 gives 900. Without a listed size the limit alone applies.
    HttpRequestOptions options;
    options.connectTimeoutMs = limits_.connectTimeoutMs;
    options.stallTimeoutMs = limits_.stallTimeoutMs;
    options.transferTimeoutMs = limits_.downloadTimeoutMs;
    // The listed size bounds the transfer itself: a peer that sends more is cut there.
    options.maxAnswerBytes = request.size && *request.size >= 0
                                 ? std::min(*request.size, limits_.maxArtifactBytes)
                                 : limits_.maxArtifactBytes;
    options.cancel = request.cancel;
    options.headers.push_back({"User-Agent", kAppUserAgent});
    auto task = http_.downloadToFile(url, partPath, options, progress);
    const qint64 written = co_await std::move(task);

    // Looked at and hashed through one descriptor that never waits on what it finds. The catalogue's
    // size and digest are the image's: checked on the bytes saved, which are the body decoded from
    // whatever Content-Encoding carried it; the announced length counts the body as sent.
    RegularFile part = RegularFile::openForReading(partPath);
    if (!part.isOpen() || part.size() != written) throw failed();
    // Catches a body that broke off: 1000 bytes announced and 900 received fails. A compressed
    // body may pass with 400 of 400 here while 1000 decoded bytes are compared with the listed
    // size on the next line.
    if (sent->announced >= 0 && sent->received != sent->announced) throw failed();
    if (request.size && written != *request.size) throw failed();
    if (request.sha256) {
        // Off the window's thread: an image may be hundreds of MiB. The worker closes the file; the
        // download's cancel stops the reading too.
        auto hashing = sha256HexOffThread(std::move(part), written, request.cancel);
        // The cancel is tested before the digest, so that a hash cut short is reported as
        // cancelled and not as a failed verification.
        const FileDigest digest = co_await std::move(hashing);
        // Ended as the transfer's own cancel ends.
        if (request.cancel && request.cancel->isCancelled()) {
            throw HttpException(HttpErrorKind::cancelled, QStringLiteral("Download of ") +
                                                              url.toDisplayString(QUrl::RemoveUserInfo) +
                                                              QStringLiteral(" cancelled"));
        }
        // A missing digest counts as a mismatch. Spaces around the listed value and the case of
        // its letters do not matter.
        if (!digest.hex || digest.hex->compare(request.sha256->trimmed(), Qt::CaseInsensitive) != 0)
            throw failed();
    } else {
        part.close();
    }
    // The rename replaces an existing file of that name. The error_code form lets a failure become
    // a StateError that names the target, where the other form would throw filesystem_error.
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(partPath).toStdString(),
                            QFile::encodeName(target.absoluteFilePath()).toStdString(), ec);
    if (ec) {
        throw StateError(QStringLiteral("Cannot move firmware download into place: ") + request.savePath +
                         QStringLiteral(": ") + QString::fromStdString(ec.message()));
    }
    if (!QFileInfo::exists(target.absoluteFilePath())) {
        throw StateError(QStringLiteral("Firmware download did not create a file."));
    }
}

}  // namespace zv
