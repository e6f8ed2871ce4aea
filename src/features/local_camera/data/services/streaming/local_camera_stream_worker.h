#pragma once

#include <memory>

#include <QObject>

#include <qcoro/qcorotask.h>

#include "features/local_camera/domain/entities/local_camera_stream_request.h"
#include "features/local_camera/domain/entities/streaming/local_camera_stream_event.h"

namespace zv {

// The UI side of one stream's background worker. `streamEvent` is the synchronous broadcast of its
// events: listeners run inside the emitting call; events nobody listens to are lost.
class LocalCameraStreamWorker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~LocalCameraStreamWorker() override = default;

    virtual const LocalCameraStreamRequest& request() const = 0;
    // Completes when the worker runs and has been sent its start payload.
    virtual QCoro::Task<> start() = 0;
    // Completes when the worker has ended (at most about the stop limit).
    virtual QCoro::Task<> stop() = 0;
    virtual void requestRegularFrame() = 0;
    // Cleans up and closes the event stream.
    virtual void dispose() = 0;

signals:
    void streamEvent(std::shared_ptr<const zv::LocalCameraStreamEvent> event);
    void eventsClosed();
};

}  // namespace zv
