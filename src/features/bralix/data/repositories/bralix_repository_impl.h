#pragma once

#include <memory>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "features/bralix/domain/repositories/bralix_repository.h"

namespace zv {

class BralixRemoteDataSource;

// The records made of the data source's answers; FormatException names the field of the wrong type.
namespace bralix_records {
BralixSystemStatus systemStatusOf(const nlohmann::ordered_json& answer);
QList<BralixCodec> codecsOf(const nlohmann::ordered_json& answer);
QList<BralixStreamFormat> formatsOf(const std::vector<nlohmann::ordered_json>& list);
// A "localhost" in the RTSP address is replaced by ip, where the camera really is.
BralixStreamStatus streamStatusOf(const nlohmann::ordered_json& answer, const QString& ip);
BralixModelRecord modelOf(const nlohmann::ordered_json& json);
}  // namespace bralix_records

// Turns the data source's answers into records and each failure into a Bralix exception with a
// fixed text, logged under "BralixRepository" with the failure. Operations in flight hold their
// own share of the data source, so they may outlive the repository.
class BralixRepositoryImpl final : public BralixRepository {
public:
    static constexpr int kDiscoveryWindowMs = 5000;

    explicit BralixRepositoryImpl(std::shared_ptr<BralixRemoteDataSource> source,
                                  int discoveryWindowMs = kDiscoveryWindowMs);

    QCoro::Task<QList<BralixEntity>> discoverDevices() override;
    void endDiscoveries() override;
    QCoro::Task<BralixSystemStatus> getSystemStatus(QString ip, int port) override;
    QCoro::Task<QList<BralixCodec>> getCodecs(QString ip, int port) override;
    QCoro::Task<QList<BralixStreamFormat>> getStreamFormats(QString ip, int port) override;
    QCoro::Task<BralixStreamStatus> getStreamStatus(QString ip, int port) override;
    QCoro::Task<QString> startStream(QString ip, int port, QString codec, QString format, int framerate,
                                     int height, int width) override;
    QCoro::Task<void> stopStream(QString ip, int port) override;
    QCoro::Task<void> updateStreamFormat(QString ip, int port, QString format, int framerate, int height,
                                         int width) override;
    QCoro::Task<void> updateCodec(QString ip, int port, QString codec) override;
    QCoro::Task<QList<BralixModelRecord>> getAiModels(QString ip, int port) override;
    QCoro::Task<BralixModelRecord> loadAiModelById(QString ip, int port, QString modelId) override;
    QCoro::Task<BralixModelRecord> uploadAiModelPackage(QString ip, int port, QString packagePath) override;

private:
    std::shared_ptr<BralixRemoteDataSource> source_;
    int discoveryWindowMs_;
};

}  // namespace zv
