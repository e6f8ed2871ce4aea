#pragma once

#include <memory>
#include <vector>

#include <QString>

#include <qcoro/qcorotask.h>

#include "features/local_camera/domain/entities/streaming/local_camera_frame_packet.h"
#include "features/local_camera/domain/entities/streaming/local_camera_stream_event.h"
#include "features/local_camera/domain/entities/streaming/local_camera_stream_session.h"

namespace zv {

// What an exception thrown by a sink does to its stream.
enum class LocalCameraFrameSinkFailurePolicy { fatal, nonFatal };

QString memberName(LocalCameraFrameSinkFailurePolicy policy);
// "LocalCameraFrameSinkFailurePolicy.fatal"
QString textForm(LocalCameraFrameSinkFailurePolicy policy);

// One consumer of stream events. A sink may serve several streams and tells them apart by the key.
// Every operation may finish at once or later; the next sink is called only after it finished.
// The arguments stay valid until the operation finished. During onFrame a sink may borrow the
// packet's lease (read during the call) or consume it (exactly once); it keeps no address or
// descriptor after the call unless it consumed it.
class LocalCameraFrameSink {
public:
    virtual ~LocalCameraFrameSink() = default;

    virtual QCoro::Task<> onStart(const LocalCameraStreamSession& session) = 0;
    virtual QCoro::Task<> onFrame(const LocalCameraFramePacket& packet) = 0;
    // At most once per stream start.
    virtual QCoro::Task<> onStop(const LocalCameraStreamSession& session) = 0;
    virtual QCoro::Task<> onError(const LocalCameraStreamErrorEvent& event) = 0;
    virtual LocalCameraFrameSinkFailurePolicy failurePolicy() const = 0;
};

// shared: the stream's maker keeps its sinks, and every pass still running holds them after a stop
using LocalCameraFrameSinkList = std::vector<std::shared_ptr<LocalCameraFrameSink>>;

}  // namespace zv
