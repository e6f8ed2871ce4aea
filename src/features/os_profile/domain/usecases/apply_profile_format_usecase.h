#pragma once

#include <functional>
#include <memory>

#include <qcoro/qcorofwd.h>

#include "features/os_profile/domain/entities/profile_camera_context.h"

namespace zv {

class ApplyMainLocalCameraStreamFormatUseCase;
class BralixRepository;
class LocalCameraMainSessionStore;

// Switches the profile camera to a profile's stream format, the first step of every activation.
// A running preview is stopped before and started after the change through the callbacks, which
// the caller runs under the main camera ownership it holds.
class ApplyProfileFormatUseCase {
public:
    using PreviewStep = std::function<QCoro::Task<void>()>;

    // Owns the local format use case; without one (a caller that serves only network cameras) a local
    // camera's format cannot change.
    ApplyProfileFormatUseCase(const LocalCameraMainSessionStore& store,
                              std::unique_ptr<ApplyMainLocalCameraStreamFormatUseCase> applyLocalFormat,
                              BralixRepository& bralix);
    ~ApplyProfileFormatUseCase();

    QCoro::Task<ProfileFormatApplicationResult> call(ProfileCameraContext context, CompleteProfile profile,
                                                     PreviewStep startPreview, PreviewStep stopPreview);

private:
    const LocalCameraMainSessionStore& store_;
    std::unique_ptr<ApplyMainLocalCameraStreamFormatUseCase> applyLocalFormat_;
    BralixRepository& bralix_;
};

}  // namespace zv
