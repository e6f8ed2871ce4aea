#include "features/local_camera/data/services/streaming/sinks/software_render_frame_sink.h"

#include <cmath>

#include "core/utils/app_logger.h"
#include "dmafold/dmafold.h"
#include "features/local_camera/data/services/streaming/sinks/callback_frame_sink.h"
#include "features/local_camera/data/services/streaming/sinks/dma_fd_duplicate.h"
#include "features/local_camera/domain/entities/local_camera_image_format.h"

namespace zv {

SoftwareRenderFrameSink::SoftwareRenderFrameSink(OnSoftwareFrame onSoftwareFrame, DmaConverter dmaConverter)
    : onSoftwareFrame_(std::move(onSoftwareFrame)),
      dmaConverter_(dmaConverter ? std::move(dmaConverter)
                                 : DmaConverter(&SoftwareRenderFrameSink::convertWithDmafold)) {}

std::optional<QByteArray> SoftwareRenderFrameSink::convertWithDmafold(int dmaFd, int width, int height,
                                                                      int pixelFormat, int frameRate) {
    auto view = Dmafold::convertDmaToRgba(dmaFd, width, height, pixelFormat, frameRate);
    if (!view) return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(view->data()), qsizetype(view->size));
}

QCoro::Task<> SoftwareRenderFrameSink::onStart(const LocalCameraStreamSession&) { co_return; }
QCoro::Task<> SoftwareRenderFrameSink::onStop(const LocalCameraStreamSession&) { co_return; }
QCoro::Task<> SoftwareRenderFrameSink::onError(const LocalCameraStreamErrorEvent&) { co_return; }

QCoro::Task<> SoftwareRenderFrameSink::onFrame(const LocalCameraFramePacket& packet) {
    if (!onSoftwareFrame_) co_return;  // the orchestrator releases the frame

    // Copy what the coroutine needs before the first suspension point.
    const int slotKey = CallbackFrameSink::slotKey(packet.key());
    const int width = int(packet.width());
    const int height = int(packet.height());
    const int format = int(packet.format());
    const double fps = packet.fps();

    if (auto* regular = dynamic_cast<const LocalCameraRegularFramePacket*>(&packet)) {
        LocalCameraNativeBufferLease& lease = regular->bufferLease();
        QByteArray bytes = lease.borrowAddress([](std::int64_t address, std::int64_t size) {
            return QByteArray(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(address)),
                              qsizetype(size));
        });
        // The SDK buffer goes back before the owner runs; no later sink can borrow it.
        lease.releaseIfUnconsumed();
        co_await onSoftwareFrame_(slotKey, std::move(bytes), width, height, format, fps);
        co_return;
    }

    if (auto* dma = dynamic_cast<const LocalCameraDmaFramePacket*>(&packet)) {
        // The converter takes over the descriptor it is handed: it gets a duplicate, and the
        // original goes back to the SDK once the conversion has read the frame (on a throw, through
        // the orchestrator's release).
        LocalCameraDmaFdLease& lease = dma->fdLease();
        const std::int64_t dmaFd = lease.dmaFd();
        const QString streamKey = packet.key().id();
        std::optional<QByteArray> rgba = lease.borrowFd([&](std::int64_t fd) {
            return dmaConverter_(duplicateDmaFd(fd), width, height, format, int(std::lround(fps)));
        });
        lease.releaseIfUnconsumed();
        if (!rgba) {
            devLogWarning(
                QStringLiteral("DMA to RGBA conversion returned null"),
                QStringLiteral("SoftwareRenderFrameSink"),
                LogData{{QStringLiteral("streamKey"), streamKey}, {QStringLiteral("dmaFd"), qint64(dmaFd)}});
            co_return;
        }
        const int rgbaFormat = localCameraImageFormatValue(LocalCameraImageFormat::rgba);
        auto shown = onSoftwareFrame_(slotKey, std::move(*rgba), width, height, rgbaFormat, fps);
        co_await std::move(shown);
    }
    // Frame-rate packets carry no pixels.
}

}  // namespace zv
