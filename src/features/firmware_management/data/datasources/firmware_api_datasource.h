#pragma once

#include <memory>

#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/firmware_management/data/dto/firmware_dtos.h"
#include "features/firmware_management/domain/entities/firmware_enums.h"
#include "features/firmware_management/domain/repositories/firmware_repository.h"

namespace zv {

class HttpClient;

// The maker's firmware catalogue service.
class FirmwareApiDatasource {
public:
    virtual ~FirmwareApiDatasource() = default;
    virtual QCoro::Task<FirmwareProductDto> getProduct(QString product) = 0;
    virtual QCoro::Task<FirmwareSeriesDetailDto> getSeriesDetail(QString series) = 0;
    virtual QCoro::Task<FirmwareVersionsResponseDto> getVersions(QString product, FirmwareKind kind,
                                                                 FirmwareChannel channel,
                                                                 FirmwareMcuType mcu) = 0;
    virtual QCoro::Task<FirmwareLatestResponseDto> getLatestVersion(QString product, FirmwareKind kind,
                                                                    FirmwareChannel channel,
                                                                    FirmwareMcuType mcu) = 0;
    virtual QCoro::Task<FirmwareVersionDetailDto> getVersionDetail(QString product, FirmwareKind kind,
                                                                   FirmwareChannel channel,
                                                                   FirmwareMcuType mcu, QString version) = 0;
    // Completes when the verified file is in place.
    virtual QCoro::Task<void> downloadFile(FirmwareDownloadRequest request) = 0;
};

// Limits of the catalogue's requests; a stalled or endless answer ends in these, never hangs.
struct FirmwareApiLimits {
    int connectTimeoutMs = 3000;
    int stallTimeoutMs = 30000;
    int transferTimeoutMs = 60000;           // look-ups
    int downloadTimeoutMs = 10 * 60 * 1000;  // one artifact, however it trickles
    // An artifact's bytes when the catalogue lists no size (a listed size is the limit otherwise).
    qint64 maxArtifactBytes = kMaxFirmwareImageBytes;
};

class FirmwareApiDatasourceImpl final : public FirmwareApiDatasource {
public:
    // Borrows the HTTP client: it lives for the run.
    FirmwareApiDatasourceImpl(HttpClient& http, QString baseUrl, FirmwareApiLimits limits = {});

    QCoro::Task<FirmwareProductDto> getProduct(QString product) override;
    QCoro::Task<FirmwareSeriesDetailDto> getSeriesDetail(QString series) override;
    QCoro::Task<FirmwareVersionsResponseDto> getVersions(QString product, FirmwareKind kind,
                                                         FirmwareChannel channel,
                                                         FirmwareMcuType mcu) override;
    QCoro::Task<FirmwareLatestResponseDto> getLatestVersion(QString product, FirmwareKind kind,
                                                            FirmwareChannel channel,
                                                            FirmwareMcuType mcu) override;
    QCoro::Task<FirmwareVersionDetailDto> getVersionDetail(QString product, FirmwareKind kind,
                                                           FirmwareChannel channel, FirmwareMcuType mcu,
                                                           QString version) override;
    // Downloads into a fresh private folder beside the target, checks the transfer (whole, length
    // as announced, "size" and "sha256" when given) and only then moves the file into place. On any
    // failure (a cancel, the time limit, more bytes than listed) nothing is left behind and an
    // earlier file stays as it was.
    QCoro::Task<void> downloadFile(FirmwareDownloadRequest request) override;

    const QString& baseUrl() const { return baseUrl_; }

    // "/api/v1/products/<product>/<kind>/versions" with the product percent-encoded as one segment.
    static QString versionsPath(const QString& product, FirmwareKind kind);
    // "channel=..." then "mcu=..." (left out for none).
    static QString query(FirmwareChannel channel, FirmwareMcuType mcu);

private:
    HttpClient& http_;
    QString baseUrl_;
    FirmwareApiLimits limits_;
};

}  // namespace zv
