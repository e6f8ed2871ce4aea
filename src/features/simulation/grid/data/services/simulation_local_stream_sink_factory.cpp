/*
 * Puts together the frame sinks for one local camera stream in a fixed order: diagnostics, one
 * sink that takes the picture, then the callbacks. The flag selects either software rendering or
 * the shared video output, never both.
 */
#include "features/simulation/grid/data/services/simulation_local_stream_sink_factory.h"

#include <memory>
#include <utility>

#include <qcoro/qcorotask.h>

#include "features/local_camera/data/services/streaming/sinks/callback_frame_sink.h"
#include "features/local_camera/data/services/streaming/sinks/diagnostic_frame_sink.h"
#include "features/local_camera/data/services/streaming/sinks/framepost_frame_sink.h"
#include "features/local_camera/data/services/streaming/sinks/software_render_frame_sink.h"
#include "features/video_texture/domain/services/video_frame_output.h"

namespace zv {

LocalCameraFrameSinkList SimulationLocalStreamSinkFactory::build(bool enableSoftwareRendering,
                                                                 OnError onError, OnFrameStats onFrameStats,
                                                                 OnSoftwareFrame onSoftwareFrame) const {
    LocalCameraFrameSinkList sinks;
    sinks.push_back(std::make_shared<DiagnosticFrameSink>());
    // onSoftwareFrame is used in this branch only; with software rendering off it is dropped
    // uncalled.
    if (enableSoftwareRendering) {
        sinks.push_back(std::make_shared<SoftwareRenderFrameSink>(std::move(onSoftwareFrame)));
    } else {
        // The sink wants shared ownership; the output lives for the run, so it only borrows it.
        std::shared_ptr<VideoFrameOutput> borrowed(std::shared_ptr<VideoFrameOutput>{}, &videoFrameOutput_);
        // Built on an empty shared_ptr, the pointer has no reference count, so releasing the last
        // copy doesn't delete the output.
        sinks.push_back(std::make_shared<FramepostFrameSink>(std::move(borrowed)));
    }
    // The AwaitErrors tag goes with an onError that returns a task.
    sinks.push_back(std::make_shared<CallbackFrameSink>(CallbackFrameSink::AwaitErrors{}, std::move(onError),
                                                        std::move(onFrameStats)));
    return sinks;
}

}  // namespace zv
