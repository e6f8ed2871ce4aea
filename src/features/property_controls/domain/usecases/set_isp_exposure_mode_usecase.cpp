/*
 * Changes the ISP exposure mode by one of three routes once the number has been checked. Automatic
 * gain and automatic exposure go through setModeAndRefreshProperties, each with its own list of
 * properties to re-read. Manual needs more steps: it reads the current exposure and gain, switches
 * the mode and then writes both values back. Each step is awaited before the next begins, so an
 * exception ends the sequence where it occurs.
 */
#include "features/property_controls/domain/usecases/set_isp_exposure_mode_usecase.h"

#include <exception>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/property_controls/domain/repositories/property_repository.h"
#include "zantrisdk/zn_types.h"

namespace zv {

SetIspExposureModeUseCase::SetIspExposureModeUseCase(PropertyRepository& repository, EventBus& eventBus)
    : BaseModeChangeUseCase(repository, eventBus, QStringLiteral("SetExposureModeUseCase")) {}

// run is static and gets its Context by value, so the task does not reach back into this object
// while it is suspended.
QCoro::Task<void> SetIspExposureModeUseCase::operator()(int mode, CameraPropertyControlTarget target) const {
    return run(context(), mode, std::move(target));
}

// Compares numbers instead of casting mode to the enum, so any int may be passed; 7, for example,
// simply gives false.
bool SetIspExposureModeUseCase::isExposureMode(int mode) {
    for (const ZnAeModeStatus status :
         {ZnAeModeStatus::manualExp, ZnAeModeStatus::autoExp, ZnAeModeStatus::autoGain}) {
        if (static_cast<int>(status) == mode) return true;
    }
    return false;
}

QCoro::Task<void> SetIspExposureModeUseCase::run(Context context, int mode,
                                                 CameraPropertyControlTarget controlTarget) {
    devLogInfo(QStringLiteral("Setting exposure mode to %1").arg(mode), context.tag);
    // Raised before the target is built or the repository is used, so an unknown number changes
    // nothing on the camera.
    if (!isExposureMode(mode)) throw ArgumentError(QStringLiteral("Invalid exposure mode: %1").arg(mode));
    const PropertyOperationTarget target = PropertyOperationTarget::fromPropertyTarget(controlTarget);
    using I = IspPropertyId;

    // Mode 2 is written under the label "AGC", then exposure time and gain are re-read. The
    // automatic branch below writes 1 and re-reads the time together with its minimum and maximum
    // instead.
    if (mode == static_cast<int>(ZnAeModeStatus::autoGain)) {
        const QString label = QStringLiteral("AGC");
        std::vector<PropertyIdentifier> ids{I::exposureTime, I::exposureGain};
        auto change = setModeAndRefreshProperties(context, label, I::exposureMode, 2, std::move(ids), target);
        co_await std::move(change);
        co_return;
    }
    if (mode == static_cast<int>(ZnAeModeStatus::autoExp)) {
        const QString label = QStringLiteral("auto");
        std::vector<PropertyIdentifier> ids{I::exposureTime, I::exposureMinTime, I::exposureMaxTime};
        auto change = setModeAndRefreshProperties(context, label, I::exposureMode, 1, std::move(ids), target);
        co_await std::move(change);
        co_return;
    }

    // Manual: keep what the automatic control had reached.
    const QString manual = QStringLiteral("set manual");
    // Both values have to be read while the old mode is still active, because they are what gets
    // restored after the switch.
    int exposure = 0;
    int gain = 0;
    std::exception_ptr failure;
    try {
        auto readExposure = context.repository->getCurrentExposure(target);
        exposure = co_await std::move(readExposure);
        auto readGain = context.repository->getCurrentGain(target);
        gain = co_await std::move(readGain);
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure of either read is handled under the "set manual" operation name, the same one the
    // mode write uses.
    if (failure) failStep(context, failure, manual, I::exposureMode, target);
    // The mode goes first so that the values are written with manual already requested. If the
    // automatic control stood at exposure 120 and gain 8, the writes are mode 0, exposure 120,
    // gain 8.
    auto setManual = setPropertyAndRefresh(context, target, I::exposureMode, 0, manual, std::nullopt);
    co_await std::move(setManual);
    const QString restoreExposure = QStringLiteral("restore exposure");
    auto exposureStep =
        setPropertyAndRefresh(context, target, I::exposureTime, exposure, restoreExposure, std::nullopt);
    co_await std::move(exposureStep);
    const QString restoreGain = QStringLiteral("restore gain");
    auto gainStep = setPropertyAndRefresh(context, target, I::exposureGain, gain, restoreGain, std::nullopt);
    co_await std::move(gainStep);
}

}  // namespace zv
