#pragma once

#include <optional>

#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/bralix/domain/entities/bralix_codec.h"
#include "features/bralix/domain/entities/bralix_stream_format.h"
#include "features/bralix/domain/entities/bralix_stream_status.h"
#include "features/bralix/domain/usecases/bralix_session_waits.h"

namespace zv {

class BralixRepository;
class BralixStreamsStartedHere;

// Starts a camera's RTSP stream, or takes over the one already running, and optionally loads an
// AI model on it. Answers the stream status read after the start; a stream that then has no RTSP
// address fails the start but is left running.
class StartStreamingSessionUseCase {
public:
    // startedHere, when given, learns of every stream this use case starts (it outlives the use case).
    explicit StartStreamingSessionUseCase(BralixRepository& repository, BralixSessionWaits waits = {},
                                          BralixStreamsStartedHere* startedHere = nullptr);

    // isStreaming: what the caller's own record says. A running stream is reused only then.
    QCoro::Task<BralixStreamStatus> operator()(std::optional<BralixCodec> codec, bool isStreaming, QString ip,
                                               int port, std::optional<BralixStreamFormat> streamFormat,
                                               bool loadAiModel = false,
                                               std::optional<QString> aiModelId = std::nullopt) const;

private:
    BralixRepository& repository_;
    BralixSessionWaits waits_;
    BralixStreamsStartedHere* startedHere_;
};

}  // namespace zv
