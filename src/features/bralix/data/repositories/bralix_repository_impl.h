#pragma once

#include "features/bralix/domain/repositories/bralix_repository.h"

namespace zv {

class BralixRemoteDataSource;

// Turns the data source's answers into records and each failure into a Bralix exception with a
// fixed text, logged under "BralixRepository" with the failure. Operations in flight use only the
// data source, which outlives them, so they may outlive the repository.
class BralixRepositoryImpl final : public BralixRepository {
public:
    static constexpr int kDiscoveryWindowMs = 5000;

    explicit BralixRepositoryImpl(BralixRemoteDataSource& source, int discoveryWindowMs = kDiscoveryWindowMs);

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
    BralixRemoteDataSource& source_;
    int discoveryWindowMs_;
};

}  // namespace zv
