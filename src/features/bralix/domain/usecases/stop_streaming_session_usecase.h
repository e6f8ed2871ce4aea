#pragma once

#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/bralix/domain/entities/bralix_stream_status.h"
#include "features/bralix/domain/usecases/bralix_session_waits.h"

namespace zv {

class BralixRepository;
class BralixStreamsStartedHere;

// Stops a camera's RTSP stream. The status read at the end, not the answer to the stop request,
// decides whether the stop worked.
class StopStreamingSessionUseCase {
public:
    // startedHere, when given, forgets every stream this use case sees stopped (it outlives the use
    // case).
    explicit StopStreamingSessionUseCase(BralixRepository& repository, BralixSessionWaits waits = {},
                                         BralixStreamsStartedHere* startedHere = nullptr);

    // isStreaming: what the caller's own record says; when false a stopped camera costs one read.
    QCoro::Task<BralixStreamStatus> operator()(bool isStreaming, QString ip, int port) const;

private:
    BralixRepository& repository_;
    BralixSessionWaits waits_;
    BralixStreamsStartedHere* startedHere_;
};

}  // namespace zv
