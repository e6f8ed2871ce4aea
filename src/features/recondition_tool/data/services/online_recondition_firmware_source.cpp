/*
 * Finds the newest UVC or sensor image in the firmware catalogue and turns it into a local path
 * with its version. Each look-up first asks the catalogue about the series or product, picks an
 * artifact through latestItem, then passes it to cacheItem, where the cache store fetches it
 * through the API's download call. A download runs under a token from the shared registry, so a
 * cancel made there comes back here as a failed download. Only the multi-MCU sensor look-up
 * survives a failed image; elsewhere the first failure ends the look-up.
 */
#include "features/recondition_tool/data/services/online_recondition_firmware_source.h"

#include "core/errors/app_errors.h"
#include "core/services/http_client.h"
#include "features/firmware_management/data/datasources/firmware_api_datasource.h"
#include "features/recondition_tool/data/services/recondition_firmware_cache_store.h"
#include "features/recondition_tool/data/services/recondition_firmware_downloads.h"
#include "features/recondition_tool/domain/exceptions/recondition_tool_exceptions.h"
#include "features/recondition_tool/domain/services/recondition_camera_series_policy.h"

namespace zv {

namespace {

// Everything but beta is asked for as stable.
FirmwareChannel catalogueChannel(ReconditionFirmwareChannel channel) {
    return channel == ReconditionFirmwareChannel::beta ? FirmwareChannel::beta : FirmwareChannel::stable;
}

// Case does not matter: "nxp" and "NXP" both give nxp. An absent or unknown name is no error and
// is asked for as none.
FirmwareMcuType catalogueMcu(const std::optional<QString>& mcu) {
    if (!mcu) return FirmwareMcuType::none;
    const QString upper = mcu->toUpper();
    if (upper == QLatin1String("TI")) return FirmwareMcuType::ti;
    if (upper == QLatin1String("NXP")) return FirmwareMcuType::nxp;
    return FirmwareMcuType::none;
}

// The strings come by value because the coroutine's frame must own them across the wait; the API
// is only pointed to and must outlive it.
QCoro::Task<FirmwareArtifactDto> latestItem(FirmwareApiDatasource* api, ReconditionFirmwareChannel channel,
                                            FirmwareKind kind, std::optional<QString> mcu, QString product) {
    auto request = api->getLatestVersion(product, kind, catalogueChannel(channel), catalogueMcu(mcu));
    const FirmwareLatestResponseDto latest = co_await std::move(request);
    // Only the front item counts. When its URL is blank the look-up fails, even if later items
    // have one.
    if (!latest.items.isEmpty() && !latest.items.front().url.trimmed().isEmpty())
        co_return latest.items.front();
    throw StateError(QStringLiteral("No latest ") + reconditionChannelText(channel) + QLatin1Char(' ') +
                     (kind == FirmwareKind::sensor ? QStringLiteral("Sensor") : QStringLiteral("UVC")) +
                     QStringLiteral(" firmware found for ") + product);
}

// Downloads one artifact into the cache between the registry's begin and end, and answers the
// cached path with the artifact's version.
QCoro::Task<OnlineReconditionFirmwareCandidate> cacheItem(
    FirmwareApiDatasource* api, const ReconditionFirmwareCacheStore* cache,
    ReconditionFirmwareDownloads* downloads, ReconditionFirmwareChannel channel, FirmwareArtifactDto artifact,
    ReconditionFirmwareKind kind, std::optional<QString> mcuSubDir, QString productFolder) {
    // The caller's MCU wins. Without one the artifact's own type is tidied first, so " nxp " is
    // tested as "NXP"; an unsupported type leaves the sub-directory unset.
    if (!mcuSubDir) {
        const QString fromArtifact = artifact.mcuType.trimmed().toUpper();
        if (McuFirmwareSubDir::isSupported(fromArtifact)) mcuSubDir = fromArtifact;
    }
    ReconditionCacheRequest request;
    request.artifactName = artifact.artifactName;
    request.channel = channel;
    request.kind = kind;
    request.mcuSubDir = mcuSubDir;
    request.productFolderName = productFolder;
    request.url = artifact.url;
    request.sha256 = artifact.sha256;
    request.size = artifact.size;
    // Without a registry the token is null and the request carries no cancel.
    const std::shared_ptr<CancelToken> token = downloads ? downloads->begin() : nullptr;
    // The callback holds the token by value, so the request carries the very token that end()
    // later takes out of the registry.
    ReconditionFirmwareCacheStore::Download download = [api, token](FirmwareDownloadRequest r) {
        r.cancel = token;
        return api->downloadFile(std::move(r));
    };
    // The failure is parked here instead of leaving at once, so that the registration below ends
    // on success and on failure alike.
    std::exception_ptr failure;
    QString path;
    try {
        auto caching = cache->cacheArtifact(request, download);
        path = co_await std::move(caching);
    } catch (...) {
        failure = std::current_exception();
    }
    if (downloads) downloads->end(token);
    if (failure) std::rethrow_exception(failure);
    co_return OnlineReconditionFirmwareCandidate{path, artifact.version};
}

}  // namespace

// The pointer must hold an exception, since rethrowing is how its type is read. Other HTTP
// failures, such as one of a different kind, answer false like any foreign exception.
bool isCancelledDownload(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const HttpException& e) {
        return e.kind() == HttpErrorKind::cancelled;
    } catch (...) {
        return false;
    }
}

OnlineReconditionFirmwareSource::OnlineReconditionFirmwareSource(FirmwareApiDatasource& api,
                                                                 const ReconditionFirmwareCacheStore& cache,
                                                                 const ReconditionCameraSeriesPolicy& policy,
                                                                 ReconditionFirmwareDownloads* downloads)
    : api_(api), cache_(cache), policy_(policy), downloads_(downloads) {}

QCoro::Task<OnlineReconditionFirmwareCandidate> OnlineReconditionFirmwareSource::resolveUsbImg(
    ReconditionFirmwareChannel channel, CameraSeries series) {
    // The borrowed objects are copied into locals before the first wait, so the rest of the
    // coroutine never reads through this object again.
    FirmwareApiDatasource* api = &api_;
    const ReconditionFirmwareCacheStore* cache = &cache_;
    ReconditionFirmwareDownloads* downloads = downloads_;
    const QString seriesKey = CameraSeriesX::catalogueSeriesKey(series);
    auto detailRequest = api->getSeriesDetail(seriesKey);
    const FirmwareSeriesDetailDto detail = co_await std::move(detailRequest);
    QString product;
    // Blank names are passed over: from "", " " and "A" the loop picks "A". The name is kept
    // untrimmed.
    for (const QString& p : detail.products) {
        if (!p.trimmed().isEmpty()) {
            product = p;
            break;
        }
    }
    if (product.isEmpty()) throw StateError(QStringLiteral("No product found for ") + seriesKey);
    auto latest = latestItem(api, channel, FirmwareKind::uvc, std::nullopt, product);
    const FirmwareArtifactDto artifact = co_await std::move(latest);
    // The folder is the series key, not the product that was asked about. With no MCU given,
    // cacheItem may still take one from the artifact.
    auto cached = cacheItem(api, cache, downloads, channel, artifact, ReconditionFirmwareKind::usb,
                            std::nullopt, seriesKey);
    const OnlineReconditionFirmwareCandidate candidate = co_await std::move(cached);
    co_return candidate;
}

QCoro::Task<QList<OnlineReconditionFirmwareCandidate>> OnlineReconditionFirmwareSource::resolveSensorBins(
    ReconditionFirmwareChannel channel, QStringList mcuOrder, QString product) {
    FirmwareApiDatasource* api = &api_;
    const ReconditionFirmwareCacheStore* cache = &cache_;
    ReconditionFirmwareDownloads* downloads = downloads_;
    auto productRequest = api->getProduct(product);
    const FirmwareProductDto info = co_await std::move(productRequest);
    QList<OnlineReconditionFirmwareCandidate> candidates;
    // Each MCU is looked up in turn, so the candidates keep the order asked for. If TI has no
    // image and NXP has one, latestItem's error for TI is swallowed and the list holds the NXP
    // image alone.
    if (info.hasMultiMcu) {
        const QStringList order = mcuOrder.isEmpty() ? McuFirmwareSubDir::fallbackOrder() : mcuOrder;
        for (const QString& mcu : order) {
            try {
                auto latest = latestItem(api, channel, FirmwareKind::sensor, mcu, product);
                const FirmwareArtifactDto artifact = co_await std::move(latest);
                auto cached = cacheItem(api, cache, downloads, channel, artifact,
                                        ReconditionFirmwareKind::sensor, mcu, product);
                candidates << co_await std::move(cached);
            } catch (const ReconditionFirmwareCacheException&) {
                // The image exists but this machine cannot keep it: skipped, only the other MCU's
                // image would be left, and the camera's board may be this one's. The whole look-up
                // fails instead, saying why.
                throw;
            } catch (...) {
                // Another MCU may still have an image; only none at all is a failure. A cancel
                // ends them all.
                if (isCancelledDownload(std::current_exception())) throw;
            }
        }
        // Reached with an empty list only when every MCU failed in a way the loop tolerates; the
        // single errors are replaced by this one.
        if (candidates.isEmpty()) {
            throw StateError(QStringLiteral("No latest ") + reconditionChannelText(channel) +
                             QStringLiteral(" sensor firmware found for ") + product);
        }
        co_return candidates;
    }
    // A single-MCU product ignores mcuOrder and has no second chance: a failure here goes straight
    // to the caller.
    auto latest = latestItem(api, channel, FirmwareKind::sensor, std::nullopt, product);
    const FirmwareArtifactDto artifact = co_await std::move(latest);
    auto cached = cacheItem(api, cache, downloads, channel, artifact, ReconditionFirmwareKind::sensor,
                            std::nullopt, product);
    candidates << co_await std::move(cached);
    co_return candidates;
}

}  // namespace zv
