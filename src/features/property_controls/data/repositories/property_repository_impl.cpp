/*
 * Routes property reads and writes to a strategy object made afresh for each call. strategyFor
 * chooses it from the camera type, the identifier and the control mode, and the coroutine then
 * awaits the strategy's task and passes on its result or exception. getProperty is the one call
 * with two steps: it reads the value first, then the range, and joins them into a Property.
 * Between those steps it consults a lifetime token, because the services behind the second step
 * may have ended during the first.
 */
#include "features/property_controls/data/repositories/property_repository_impl.h"

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "features/property_controls/data/strategies/bralix_strategy.h"
#include "features/property_controls/data/strategies/isp_local_strategy.h"
#include "features/property_controls/data/strategies/uvc_local_strategy.h"
#include "features/property_controls/domain/exceptions/property_control_exceptions.h"

namespace zv {

namespace {

// Being noreturn, this lets strategyFor dereference the data source pointer right after the null
// check without an else branch.
[[noreturn]] void throwWithoutSdk(const PropertyOperationTarget& target) {
    throw PropertyUnsupportedException(
        QStringLiteral("Local camera %1 needs the camera SDK, which is not loaded.").arg(target.cameraId));
}

}  // namespace

PropertyRepositoryImpl::PropertyRepositoryImpl(IspPropertyDataSource* ispDataSource,
                                               UvcPropertyDataSource* uvcDataSource,
                                               BralixRemoteDataSource& bralixDataSource,
                                               const LocalPropertySessionResolver& sessionResolver)
    : ispDataSource_(ispDataSource),
      uvcDataSource_(uvcDataSource),
      bralixDataSource_(bralixDataSource),
      sessionResolver_(sessionResolver) {}

std::unique_ptr<PropertyStrategy> PropertyRepositoryImpl::strategyFor(
    const PropertyOperationTarget& target, std::optional<PropertyIdentifier> id) const {
    // Decided before the identifier and the local data sources are looked at, so a network camera
    // works with both pointers null and whatever its control mode.
    if (target.cameraType == CameraType::bralix)
        return std::make_unique<BralixStrategy>(target, bralixDataSource_);
    // A known identifier family wins over the control mode: a UVC identifier on a target set to
    // ISP still takes the UVC path. The control mode decides only when there is no identifier or
    // it belongs to neither family.
    const bool uvc =
        id && (id->isUvc() || id->isIsp()) ? id->isUvc() : target.controlMode == ControlMode::uvc;
    if (uvc) {
        if (!uvcDataSource_) throwWithoutSdk(target);
        return std::make_unique<UvcLocalStrategy>(target, sessionResolver_, *uvcDataSource_);
    }
    if (!ispDataSource_) throwWithoutSdk(target);
    return std::make_unique<IspLocalStrategy>(target, sessionResolver_, *ispDataSource_);
}

// Each call owns its strategy in its own frame and touches nothing of the repository after an
// await; the strategy borrows the data sources, which the container keeps past every call.
QCoro::Task<Property> PropertyRepositoryImpl::getProperty(PropertyOperationTarget target,
                                                          PropertyIdentifier id) {
    // Both strategies are built before the first await, because strategyFor reads members and the
    // repository may be gone once the coroutine resumes.
    const std::unique_ptr<PropertyStrategy> valueStrategy = strategyFor(target, id);
    const std::unique_ptr<PropertyStrategy> rangeStrategy = strategyFor(target, id);
    // A weak copy in the coroutine frame can be checked without reaching through this, and it does
    // not keep the token alive itself.
    const std::weak_ptr<const bool> alive = alive_;
    auto valueRead = valueStrategy->getPropertyValue(id);
    const PropertyValue value = co_await std::move(valueRead);
    // Starting the range read now would use services that have ended, so the value already read is
    // given up and the call fails.
    if (alive.expired()) {
        throw StateError(QStringLiteral("Property %1 was read after its services ended").arg(id.name()));
    }
    auto rangeRead = rangeStrategy->getPropertyRange(id);
    const PropertyRange range = co_await std::move(rangeRead);
    // The mode comes from the value read; the limits, step and default come from the range read.
    co_return Property{id, value.value, range.min, range.max, range.step, range.defaultValue, value.mode};
}

QCoro::Task<PropertyValue> PropertyRepositoryImpl::getPropertyValue(PropertyOperationTarget target,
                                                                    PropertyIdentifier id) {
    // The strategy has to stay in this frame until the read finishes. Returning its task directly
    // would destroy the strategy on return, while the read could still be using it.
    const std::unique_ptr<PropertyStrategy> strategy = strategyFor(target, id);
    auto read = strategy->getPropertyValue(id);
    co_return co_await std::move(read);
}

QCoro::Task<PropertyRange> PropertyRepositoryImpl::getPropertyRange(PropertyOperationTarget target,
                                                                    PropertyIdentifier id) {
    const std::unique_ptr<PropertyStrategy> strategy = strategyFor(target, id);
    auto read = strategy->getPropertyRange(id);
    co_return co_await std::move(read);
}

QCoro::Task<void> PropertyRepositoryImpl::setPropertyValue(PropertyOperationTarget target,
                                                           PropertyIdentifier id, int value,
                                                           std::optional<int> modeFlag) {
    const std::unique_ptr<PropertyStrategy> strategy = strategyFor(target, id);
    auto written = strategy->setPropertyValue(id, value, modeFlag);
    co_await std::move(written);
}

QCoro::Task<int> PropertyRepositoryImpl::getCurrentExposure(PropertyOperationTarget target) {
    // Live readings carry no identifier, so for a local camera the target's control mode alone
    // picks UVC or ISP.
    const std::unique_ptr<PropertyStrategy> strategy = strategyFor(target, std::nullopt);
    auto read = strategy->getCurrentExposure();
    co_return co_await std::move(read);
}

QCoro::Task<int> PropertyRepositoryImpl::getCurrentGain(PropertyOperationTarget target) {
    const std::unique_ptr<PropertyStrategy> strategy = strategyFor(target, std::nullopt);
    auto read = strategy->getCurrentGain();
    co_return co_await std::move(read);
}

}  // namespace zv
