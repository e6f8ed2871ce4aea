#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "features/capture_tools/domain/entities/capture_media_formats.h"
#include "features/capture_tools/domain/entities/capture_target.h"
#include "features/capture_tools/domain/entities/snapshot_request.h"

namespace zv {

class MainPreviewSnapshotService;

// Saves the next frame of the target's stream at the output path; gives the saved snapshot (its
// path, and a note of what did not go as asked).
// Throws ImageCaptureValidationException for a target without a size and ImageCaptureException
// for the rest.
class CaptureImageUseCase {
public:
    explicit CaptureImageUseCase(MainPreviewSnapshotService& service) : service_(service) {}

    QCoro::Task<SnapshotResult> operator()(QString outputPath, SavedImageFormat imageFormat,
                                           CaptureTarget target) const;

private:
    MainPreviewSnapshotService& service_;
};

}  // namespace zv
