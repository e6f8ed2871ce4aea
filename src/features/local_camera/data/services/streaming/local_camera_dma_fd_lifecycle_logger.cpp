/*
 * Writes one log entry for a DMA descriptor event, built from the descriptor, the result and the
 * stream's request, provided the trace variable is switched on. Logging changes no state; frame
 * numbers come from a separate counter that callers draw from and pass in.
 */
#include "features/local_camera/data/services/streaming/local_camera_dma_fd_lifecycle_logger.h"

#include "core/utils/app_logger.h"

namespace zv {

void LocalCameraDmaFdLifecycleLogger::log(std::int64_t dmaFd, const QString& event,
                                          const LocalCameraStreamRequest& request, std::int64_t result,
                                          std::optional<std::int64_t> frameSequence) const {
    // Compared as a whole, so "true" or "01" leave the trace off, and no log data is built then.
    if (qgetenv(kVariable) != "1") return;
    LogData data{{QStringLiteral("slotIndex"), QVariant::fromValue<qlonglong>(request.slotIndex)},
                 {QStringLiteral("cameraId"), QVariant::fromValue<qlonglong>(request.cameraId)},
                 {QStringLiteral("handleId"), QVariant::fromValue<qlonglong>(request.handleId)},
                 {QStringLiteral("dmaFd"), QVariant::fromValue<qlonglong>(dmaFd)},
                 {QStringLiteral("result"), QVariant::fromValue<qlonglong>(result)}};
    // The field is left out when no number was passed. Drawn numbers start at 1, as the counter is
    // raised before it is returned.
    if (frameSequence)
        data.emplace_back(QStringLiteral("frameSequence"), QVariant::fromValue<qlonglong>(*frameSequence));
    data.emplace_back(QStringLiteral("width"), QVariant::fromValue<qlonglong>(request.width));
    data.emplace_back(QStringLiteral("height"), QVariant::fromValue<qlonglong>(request.height));
    data.emplace_back(QStringLiteral("format"), QVariant::fromValue<qlonglong>(request.format));
    data.emplace_back(QStringLiteral("softwareRendering"), request.softwareRendering);
    data.emplace_back(QStringLiteral("preferDmaBuffer"), request.preferDmaBuffer);
    devLogInfo(QStringLiteral("DMA fd lifecycle: ") + event, QStringLiteral("LocalCameraDmaFdLifecycle"),
               data);
}

}  // namespace zv
