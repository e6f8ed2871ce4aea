/*
 * Applies a UVC exposure mode by rewriting exposure and then gain with the mode as flag, and
 * finishes with one concurrent re-read. The rewrites are awaited one by one, and the re-read
 * starts only after both, so it cannot pick up values from before the change. An exception from a
 * rewrite skips the steps that follow.
 */
#include "features/property_controls/domain/usecases/set_uvc_exposure_mode_usecase.h"

#include <qcoro/qcorotask.h>

#include "core/utils/app_logger.h"

namespace zv {

SetUvcExposureModeUseCase::SetUvcExposureModeUseCase(PropertyRepository& repository, EventBus& eventBus)
    : BaseModeChangeUseCase(repository, eventBus, QStringLiteral("SetUvcExposureModeUseCase")) {}

QCoro::Task<void> SetUvcExposureModeUseCase::operator()(int mode, CameraPropertyControlTarget target) const {
    return run(context(), mode, std::move(target));
}

QCoro::Task<void> SetUvcExposureModeUseCase::run(Context context, int mode,
                                                 CameraPropertyControlTarget controlTarget) {
    devLogInfo(QStringLiteral("UVC exposure mode change to %1").arg(mode), context.tag);
    const PropertyOperationTarget target = PropertyOperationTarget::fromPropertyTarget(controlTarget);
    const QString operation = QStringLiteral("set UVC exposure mode");
    // For mode 1 the sequence is exposure with flag 1, gain with flag 1, then the re-read.
    auto exposure = rewriteWithMode(context, target, UvcPropertyId::exposure, mode, operation);
    co_await std::move(exposure);
    auto gain = rewriteWithMode(context, target, UvcPropertyId::gain, mode, operation);
    co_await std::move(gain);
    const QString refreshOperation = QStringLiteral("refresh UVC exposure mode");
    std::vector<PropertyIdentifier> ids{UvcPropertyId::exposureMode, UvcPropertyId::exposure,
                                        UvcPropertyId::gain};
    // The mode property is not written directly above, so this read is what fetches its new state.
    auto reread = refreshPropertiesConcurrently(context, refreshOperation, std::move(ids), target);
    co_await std::move(reread);
}

}  // namespace zv
