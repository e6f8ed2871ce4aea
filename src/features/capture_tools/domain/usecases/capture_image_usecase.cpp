/*
 * Takes one snapshot through the snapshot service and gives failures a single exception family.
 * The target's size is checked before the service is asked; whatever the service throws is wrapped
 * with its text and kept as the cause.
 */
#include "features/capture_tools/domain/usecases/capture_image_usecase.h"

#include "core/errors/app_errors.h"
#include "features/capture_tools/domain/exceptions/capture_tools_exceptions.h"
#include "features/capture_tools/domain/services/main_preview_snapshot_service.h"

namespace zv {

namespace {

// A free coroutine with parameters by value: they live in its frame across the suspension, and the
// task does not refer to the use case object. The service must outlive the task.
QCoro::Task<SnapshotResult> captureImageFrom(MainPreviewSnapshotService* service, QString outputPath,
                                             SavedImageFormat imageFormat, CaptureTarget target) {
    std::exception_ptr failure;
    try {
        if (target.width < 1 || target.height < 1) {
            throw ImageCaptureValidationException(QStringLiteral("Invalid snapshot dimensions."));
        }
        SnapshotRequest request{outputPath, imageFormat};
        auto capturing = service->captureNextFrame(std::move(request), target.streamKey);
        SnapshotResult result = co_await std::move(capturing);
        co_return result;
    } catch (const CaptureToolsException&) {
        // Errors already in the family pass unchanged, so the validation message gets no prefix.
        // CaptureToolException is outside it and is wrapped below.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    throw ImageCaptureException(QStringLiteral("Failed to capture image: ") + errorText(failure), failure);
}

}  // namespace

QCoro::Task<SnapshotResult> CaptureImageUseCase::operator()(QString outputPath, SavedImageFormat imageFormat,
                                                            CaptureTarget target) const {
    return captureImageFrom(&service_, std::move(outputPath), imageFormat, std::move(target));
}

}  // namespace zv
