/*
 * Assembles the ordered list of frame sinks for one stream start, mixing sinks held since
 * construction with ones made on the spot. The rendering flag picks one of two pixel consumers,
 * and the caller's callbacks move into the new sinks, so they belong to that start alone.
 */
#include "features/camera_preview/data/services/main_preview_local_stream_sink_factory.h"

#include <utility>

#include <qcoro/qcorotask.h>

#include "features/local_camera/data/services/streaming/sinks/callback_frame_sink.h"
#include "features/local_camera/data/services/streaming/sinks/diagnostic_frame_sink.h"
#include "features/local_camera/data/services/streaming/sinks/framepost_frame_sink.h"
#include "features/local_camera/data/services/streaming/sinks/software_render_frame_sink.h"
#include "features/video_texture/domain/services/video_frame_output.h"

namespace zv {

MainPreviewLocalStreamSinkFactory::MainPreviewLocalStreamSinkFactory(
    std::shared_ptr<LocalCameraFrameSink> snapshotSink, std::shared_ptr<LocalCameraFrameSink> recordingSink,
    std::shared_ptr<VideoFrameOutput> videoFrameOutput, std::shared_ptr<LocalCameraFrameSink> focusSink)
    : snapshotSink_(std::move(snapshotSink)),
      recordingSink_(std::move(recordingSink)),
      focusSink_(std::move(focusSink)),
      videoFrameOutput_(std::move(videoFrameOutput)) {}

// Const because the factory's own sinks are only copied as shares; two starts get separate lists
// that meet in the same focus, snapshot and recording objects.
LocalCameraFrameSinkList MainPreviewLocalStreamSinkFactory::build(bool enableSoftwareRendering,
                                                                  OnError onError, OnFrameStats onFrameStats,
                                                                  OnSoftwareFrame onSoftwareFrame) const {
    LocalCameraFrameSinkList sinks;
    sinks.push_back(std::make_shared<DiagnosticFrameSink>());
    // These only borrow the frame, so they stand before the sink that consumes it.
    for (const auto& shared : {focusSink_, snapshotSink_, recordingSink_}) {
        if (shared) sinks.push_back(shared);
    }
    if (enableSoftwareRendering) {
        // The only use of onSoftwareFrame; with texture upload the callback is dropped uncalled.
        sinks.push_back(std::make_shared<SoftwareRenderFrameSink>(std::move(onSoftwareFrame)));
    } else {
        // Unlike the three optional sinks, the output is not tested for null, so the factory needs
        // one whenever software rendering is off.
        sinks.push_back(std::make_shared<FramepostFrameSink>(*videoFrameOutput_));
    }
    // Added in both modes, so errors and frame rates are reported however the pixels are shown.
    sinks.push_back(std::make_shared<CallbackFrameSink>(CallbackFrameSink::AwaitErrors{}, std::move(onError),
                                                        std::move(onFrameStats)));
    return sinks;
}

}  // namespace zv
