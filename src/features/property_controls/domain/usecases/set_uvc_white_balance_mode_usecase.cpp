/*
 * Applies a UVC white balance mode by rewriting the white balance value with the mode as flag and
 * then re-reading the mode and the value concurrently. The rewrite is awaited first, so the reads
 * see the state after it; if it throws, the re-read does not run.
 */
#include "features/property_controls/domain/usecases/set_uvc_white_balance_mode_usecase.h"

#include <qcoro/qcorotask.h>

#include "core/utils/app_logger.h"

namespace zv {

SetUvcWhiteBalanceModeUseCase::SetUvcWhiteBalanceModeUseCase(PropertyRepository& repository,
                                                             EventBus& eventBus)
    : BaseModeChangeUseCase(repository, eventBus, QStringLiteral("SetUvcWhiteBalanceModeUseCase")) {}

// Takes the Context here and passes it by value, so the static coroutine holds all it needs
// without this object.
QCoro::Task<void> SetUvcWhiteBalanceModeUseCase::operator()(int mode,
                                                            CameraPropertyControlTarget target) const {
    return run(context(), mode, std::move(target));
}

QCoro::Task<void> SetUvcWhiteBalanceModeUseCase::run(Context context, int mode,
                                                     CameraPropertyControlTarget controlTarget) {
    devLogInfo(QStringLiteral("UVC white balance mode change to %1").arg(mode), context.tag);
    const PropertyOperationTarget target = PropertyOperationTarget::fromPropertyTarget(controlTarget);
    const QString operation = QStringLiteral("set UVC white balance mode");
    auto rewrite = rewriteWithMode(context, target, UvcPropertyId::whiteBalance, mode, operation);
    co_await std::move(rewrite);
    const QString refreshOperation = QStringLiteral("refresh UVC white balance mode");
    // The mode property is listed because it was not written itself; its new state is learned only
    // through this read.
    std::vector<PropertyIdentifier> ids{UvcPropertyId::whiteBalanceMode, UvcPropertyId::whiteBalance};
    auto reread = refreshPropertiesConcurrently(context, refreshOperation, std::move(ids), target);
    co_await std::move(reread);
}

}  // namespace zv
