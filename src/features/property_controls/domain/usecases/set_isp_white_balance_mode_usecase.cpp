/*
 * Forwards a white balance mode number to the base class's setModeAndRefreshProperties, which gets
 * the property to write, the number and the list to re-read. Unlike the UVC counterpart, it writes
 * the mode property itself instead of rewriting a value with a mode flag.
 */
#include "features/property_controls/domain/usecases/set_isp_white_balance_mode_usecase.h"

#include <qcoro/qcorotask.h>

#include "core/utils/app_logger.h"

namespace zv {

SetIspWhiteBalanceModeUseCase::SetIspWhiteBalanceModeUseCase(PropertyRepository& repository,
                                                             EventBus& eventBus)
    : BaseModeChangeUseCase(repository, eventBus, QStringLiteral("SetWhiteBalanceModeUseCase")) {}

QCoro::Task<void> SetIspWhiteBalanceModeUseCase::operator()(int mode,
                                                            CameraPropertyControlTarget target) const {
    return run(context(), mode, std::move(target));
}

// Static, with every argument taken by value: they live in the coroutine frame, so the task can
// outlast the call that created it.
QCoro::Task<void> SetIspWhiteBalanceModeUseCase::run(Context context, int mode,
                                                     CameraPropertyControlTarget controlTarget) {
    devLogInfo(QStringLiteral("White balance mode change to %1").arg(mode), context.tag);
    const PropertyOperationTarget target = PropertyOperationTarget::fromPropertyTarget(controlTarget);
    const QString label = QStringLiteral("white balance");
    // Only the temperature is listed; the mode is passed separately as the property to write.
    std::vector<PropertyIdentifier> ids{IspPropertyId::whiteBalanceTemperature};
    auto change = setModeAndRefreshProperties(context, label, IspPropertyId::whiteBalanceMode, mode,
                                              std::move(ids), target);
    co_await std::move(change);
}

}  // namespace zv
