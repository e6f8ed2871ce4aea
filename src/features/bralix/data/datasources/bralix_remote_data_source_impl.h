#pragma once

#include <optional>

#include <QList>
#include <QPointer>

#include "features/bralix/data/datasources/bralix_discovery_settings.h"
#include "features/bralix/data/datasources/bralix_remote_data_source.h"

namespace zv {

class BralixDiscoveryScan;
class HttpClient;

// How long one exchange with a camera may take. Absent values keep the shared client's: 3 s to
// connect, 30 s without a byte moving, 60 s in all. The package upload has no overall limit, only
// the stall limit, since a large package on a slow link may take long.
struct BralixRequestLimits {
    std::optional<int> connectTimeoutMs;
    std::optional<int> stallTimeoutMs;
    std::optional<int> transferTimeoutMs;
};

class BralixRemoteDataSourceImpl final : public BralixRemoteDataSource {
public:
    // Discovery goes where the settings say; by default where the environment says, else to the
    // broadcast addresses of the host's interfaces on port 9999.
    explicit BralixRemoteDataSourceImpl(
        HttpClient& client, BralixRequestLimits limits = {},
        BralixDiscoverySettings discovery = BralixDiscoverySettings::fromEnvironment());

    QCoro::Task<std::vector<BralixModel>> discoverDevices(int windowMs) override;
    QCoro::Task<std::vector<BralixModel>> discoverDevices(
        int windowMs, std::function<void(const BralixModel&)> onFound) override;
    void endDiscoveries() override;

    QCoro::Task<Json> getSystemStatus(QString ipAddress, int port) override;
    QCoro::Task<Json> getCodecs(QString ipAddress, int port) override;
    QCoro::Task<std::vector<Json>> getStreamFormats(QString ipAddress, int port) override;
    QCoro::Task<Json> getStreamStatus(QString ipAddress, int port) override;
    QCoro::Task<Json> startStream(QString ipAddress, int port, QString codec, QString format, int framerate,
                                  int height, int width) override;
    QCoro::Task<void> stopStream(QString ipAddress, int port) override;
    QCoro::Task<void> updateStreamFormat(QString ipAddress, int port, QString format, int framerate,
                                         int height, int width) override;
    QCoro::Task<void> updateCodec(QString ipAddress, int port, QString codec) override;

    QCoro::Task<std::vector<Json>> getAIModels(QString ipAddress, int port) override;
    QCoro::Task<Json> loadAIModelById(QString ipAddress, int port, QString modelId) override;
    QCoro::Task<Json> uploadAIModelPackage(QString ipAddress, int port, QString packagePath) override;

    QCoro::Task<IspSettingDto> getIspSetting(QString ipAddress, int port, QString settingName) override;
    QCoro::Task<IspSettingDto> updateIspSetting(QString ipAddress, int port, QString settingName,
                                                int value) override;
    QCoro::Task<IspSettingRangeDto> getIspSettingRange(QString ipAddress, int port,
                                                       QString settingName) override;
    QCoro::Task<void> resetIspSettings(QString ipAddress, int port) override;
    QCoro::Task<int> getCurrentGain(QString ipAddress, int port) override;
    QCoro::Task<int> getCurrentExposure(QString ipAddress, int port) override;

    QCoro::Task<Json> loadProfileConfig(QString ipAddress, int port, Json profile) override;
    QCoro::Task<void> activateImageProcessing(QString ipAddress, int port) override;
    QCoro::Task<Json> getOspProfileConfig(QString ipAddress, int port) override;
    QCoro::Task<OspProfileFlagDto> getOSPProfileFlag(QString ipAddress, int port) override;
    QCoro::Task<void> setOSPProfileFlag(QString ipAddress, int port, OspProfileFlagDto flag) override;

private:
    HttpClient& client_;
    BralixRequestLimits limits_;
    BralixDiscoverySettings discovery_;
    // Scans still listening; each is deleted with its own call, which clears its entry.
    QList<QPointer<BralixDiscoveryScan>> scans_;
};

}  // namespace zv
