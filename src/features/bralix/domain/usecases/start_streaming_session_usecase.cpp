/*
 * Brings a camera's stream up and answers with a status the camera itself reported. A caller that
 * believes it is streaming gets the current status back at once if that is usable; otherwise the
 * inputs are checked, another read decides whether a start request is needed, and a later read
 * supplies the result. The optional model load comes after that read and cannot change it. Pauses
 * follow the start request, the status read and the model load, so the next step meets a camera
 * that has had time to settle.
 */
#include "features/bralix/domain/usecases/start_streaming_session_usecase.h"

#include <qcoro/qcorotask.h>

#include "core/utils/app_logger.h"
#include "features/bralix/domain/entities/bralix_model_record.h"
#include "features/bralix/domain/exceptions/bralix_exceptions.h"
#include "features/bralix/domain/repositories/bralix_repository.h"
#include "features/bralix/domain/services/bralix_streams_started_here.h"

namespace zv {

namespace {

const QString kStartStreamingTag = QStringLiteral("StartStreamingSessionUseCase");

// Both parts are needed: a stream that runs without an RTSP address gives the caller nothing to
// open, so it counts as not usable.
bool usable(const BralixStreamStatus& s) { return s.running && s.rtspUrl.has_value(); }

// An absent value becomes a null QVariant, so its key still appears in the log entry.
QVariant orNull(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }

// A null loaded marks a failed load: the entry then holds only the address, method and id, while a
// success adds the five fields taken from the record.
LogData modelLoadData(const QString& ip, const QString& modelId, const BralixModelRecord* loaded) {
    LogData data{{QStringLiteral("ipAddress"), ip},
                 {QStringLiteral("loadMethod"), QStringLiteral("model_id")},
                 {QStringLiteral("modelId"), modelId}};
    if (loaded) {
        data.emplace_back(QStringLiteral("modelName"), loaded->name);
        data.emplace_back(QStringLiteral("type"), loaded->type);
        data.emplace_back(QStringLiteral("adapter"), orNull(loaded->adapter));
        data.emplace_back(QStringLiteral("metadataType"), orNull(loaded->metadataType));
        data.emplace_back(QStringLiteral("metadataSupported"), loaded->metadataSupported);
    }
    return data;
}

}  // namespace

StartStreamingSessionUseCase::StartStreamingSessionUseCase(BralixRepository& repository,
                                                           BralixSessionWaits waits,
                                                           BralixStreamsStartedHere* startedHere)
    : repository_(repository), waits_(std::move(waits)), startedHere_(startedHere) {}

QCoro::Task<BralixStreamStatus> StartStreamingSessionUseCase::operator()(
    std::optional<BralixCodec> codec, bool isStreaming, QString ip, int port,
    std::optional<BralixStreamFormat> streamFormat, bool loadAiModel,
    std::optional<QString> aiModelId) const {
    // This object may go while the camera settles; only these copies are used after a wait.
    BralixRepository* const repository = &repository_;
    const BralixSessionWaits waits = waits_;
    BralixStreamsStartedHere* const startedHere = startedHere_;

    // Reuse returns before the format and codec checks, so a caller may leave both empty here. It
    // also skips the model load, even with loadAiModel set.
    if (isStreaming) {
        std::optional<BralixStreamStatus> current;
        try {
            auto read = repository->getStreamStatus(ip, port);
            current = co_await std::move(read);
        } catch (const BralixException&) {
            // Unreadable: start it as if it were not streaming.
        }
        if (current && usable(*current)) co_return *current;
    }

    if (!streamFormat) throw BralixValidationException(QStringLiteral("Stream format required"));
    if (!codec) throw BralixValidationException(QStringLiteral("Codec required"));
    if (!codec->available) throw BralixValidationException(QStringLiteral("Codec not available"));

    // Stays true when the read below fails, so an unreadable camera is sent a start request. Only
    // running counts here: a stream already running without an address is not started a second
    // time.
    bool mustStart = true;
    try {
        auto read = repository->getStreamStatus(ip, port);
        const BralixStreamStatus before = co_await std::move(read);
        mustStart = !before.running;
    } catch (const BralixException&) {
    }
    // A failed start request throws past noteStarted, so startedHere learns only of requests that
    // went through.
    if (mustStart) {
        auto start =
            repository->startStream(ip, port, codec->name, streamFormat->format, streamFormat->framerate,
                                    streamFormat->height, streamFormat->width);
        co_await std::move(start);
        // Ours from here on, even when it then fails to come up properly (it is left running).
        if (startedHere) startedHere->noteStarted(ip);
        auto settle = waits.pause(waits.afterStartRequestMs);
        co_await std::move(settle);
    }

    // Not guarded: a failure of this read ends the whole start, though the stream may already be
    // running on the camera.
    auto read = repository->getStreamStatus(ip, port);
    const BralixStreamStatus status = co_await std::move(read);
    auto settle = waits.pause(waits.afterStatusReadMs);
    co_await std::move(settle);

    if (loadAiModel) {
        // A missing id, an empty one and one made of spaces all end up empty here and are skipped
        // with a warning, not treated as a failure.
        const QString modelId = aiModelId.value_or(QString()).trimmed();
        if (modelId.isEmpty()) {
            devLogWarning(QStringLiteral("AI model load skipped: no model id selected"), kStartStreamingTag,
                          LogData{{QStringLiteral("ipAddress"), ip},
                                  {QStringLiteral("loadMethod"), QStringLiteral("none")},
                                  {QStringLiteral("skipped"), true},
                                  {QStringLiteral("reason"), QStringLiteral("model_id_not_selected")}});
        } else {
            // A BralixException from the load is logged and dropped, so the stream start can still
            // succeed without the model; the pause below follows in both cases.
            try {
                auto load = repository->loadAiModelById(ip, port, *aiModelId);
                const BralixModelRecord loaded = co_await std::move(load);
                devLogInfo(QStringLiteral("AI model loaded successfully"), kStartStreamingTag,
                           modelLoadData(ip, modelId, &loaded));
            } catch (const BralixException& e) {
                devLogError(QStringLiteral("Failed to load AI model: ") + e.message(), kStartStreamingTag,
                            e.toText(), std::nullopt, modelLoadData(ip, modelId, nullptr));
            }
            auto afterLoad = waits.pause(waits.afterModelLoadMs);
            co_await std::move(afterLoad);
        }
    }

    // Checked last and against the status read before the model load, so an unusable stream fails
    // the call only after the load has been tried.
    if (!usable(status)) throw BralixStreamException(QStringLiteral("Stream failed to start properly"));
    co_return status;
}

}  // namespace zv
