#pragma once

#include <functional>

#include <QList>
#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/bralix/domain/entities/bralix_codec.h"
#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/bralix/domain/entities/bralix_model_record.h"
#include "features/bralix/domain/entities/bralix_stream_format.h"
#include "features/bralix/domain/entities/bralix_stream_status.h"

namespace zv {

// The Bralix cameras as records. Every failure comes out as a Bralix exception whose message is
// fit for the user (a stream, AI model, discovery or connection exception); the cause is kept.
// Every operation but discovery takes the camera's address and HTTP port.
class BralixRepository {
public:
    virtual ~BralixRepository() = default;

    // One UDP scan: the cameras that answered, in the order they answered.
    virtual QCoro::Task<QList<BralixEntity>> discoverDevices() = 0;
    // The same, telling onFound of each camera as soon as it answers. By default onFound hears
    // nothing and the plain scan runs.
    virtual QCoro::Task<QList<BralixEntity>> discoverDevices(
        std::function<void(const BralixEntity&)> onFound);
    // Every scan still listening answers now with the cameras heard so far.
    virtual void endDiscoveries() {}
    virtual QCoro::Task<BralixSystemStatus> getSystemStatus(QString ip, int port) = 0;
    virtual QCoro::Task<QList<BralixCodec>> getCodecs(QString ip, int port) = 0;
    virtual QCoro::Task<QList<BralixStreamFormat>> getStreamFormats(QString ip, int port) = 0;
    // The RTSP URL points at ip even when the camera names itself "localhost".
    virtual QCoro::Task<BralixStreamStatus> getStreamStatus(QString ip, int port) = 0;
    // The camera's answer message.
    virtual QCoro::Task<QString> startStream(QString ip, int port, QString codec, QString format,
                                             int framerate, int height, int width) = 0;
    virtual QCoro::Task<void> stopStream(QString ip, int port) = 0;
    virtual QCoro::Task<void> updateStreamFormat(QString ip, int port, QString format, int framerate,
                                                 int height, int width) = 0;
    virtual QCoro::Task<void> updateCodec(QString ip, int port, QString codec) = 0;
    // In the camera's order; sorting is the caller's.
    virtual QCoro::Task<QList<BralixModelRecord>> getAiModels(QString ip, int port) = 0;
    // The loaded model.
    virtual QCoro::Task<BralixModelRecord> loadAiModelById(QString ip, int port, QString modelId) = 0;
    // The stored model.
    virtual QCoro::Task<BralixModelRecord> uploadAiModelPackage(QString ip, int port,
                                                                QString packagePath) = 0;
};

}  // namespace zv
