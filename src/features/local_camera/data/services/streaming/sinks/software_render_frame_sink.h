#pragma once

#include <functional>
#include <optional>

#include <QByteArray>

#include "features/local_camera/domain/services/streaming/local_camera_frame_sink.h"

namespace zv {

// Takes every frame out of native memory (or converts a DMA frame to RGBA) and hands the bytes to
// the stream's owner, which keeps the latest frame for its software-rendered view.
class SoftwareRenderFrameSink : public LocalCameraFrameSink {
public:
    // slotKey as CallbackFrameSink::slotKey; format a LocalCameraImageFormat value.
    using OnSoftwareFrame = std::function<QCoro::Task<>(int slotKey, QByteArray bytes, int width, int height,
                                                        int format, double fps)>;
    // Takes the descriptor over; nothing when the conversion produced no frame.
    using DmaConverter = std::function<std::optional<QByteArray>(int dmaFd, int width, int height,
                                                                 int pixelFormat, int frameRate)>;

    // Without a converter, DMA frames go through the DMA conversion plug-in.
    explicit SoftwareRenderFrameSink(OnSoftwareFrame onSoftwareFrame = {}, DmaConverter dmaConverter = {});

    QCoro::Task<> onStart(const LocalCameraStreamSession& session) override;
    QCoro::Task<> onFrame(const LocalCameraFramePacket& packet) override;
    QCoro::Task<> onStop(const LocalCameraStreamSession& session) override;
    QCoro::Task<> onError(const LocalCameraStreamErrorEvent& event) override;
    LocalCameraFrameSinkFailurePolicy failurePolicy() const override {
        return LocalCameraFrameSinkFailurePolicy::fatal;
    }

    // The plug-in conversion, copied out of the plug-in's reused output buffer because the owner
    // keeps the frame until its view has decoded it.
    static std::optional<QByteArray> convertWithDmafold(int dmaFd, int width, int height, int pixelFormat,
                                                        int frameRate);

private:
    OnSoftwareFrame onSoftwareFrame_;
    DmaConverter dmaConverter_;
};

}  // namespace zv
