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

    ApplyProfileFormatUseCase(std::shared_ptr<LocalCameraMainSessionStore> store,
                              std::shared_ptr<ApplyMainLocalCameraStreamFormatUseCase> applyLocalFormat,
                              std::shared_ptr<BralixRepository> bralix);

    QCoro::Task<ProfileFormatApplicationResult> call(ProfileCameraContext context, CompleteProfile profile,
                                                     PreviewStep startPreview, PreviewStep stopPreview);

private:
    std::shared_ptr<LocalCameraMainSessionStore> store_;
    std::shared_ptr<ApplyMainLocalCameraStreamFormatUseCase> applyLocalFormat_;
    std::shared_ptr<BralixRepository> bralix_;
};

}  // namespace zv
