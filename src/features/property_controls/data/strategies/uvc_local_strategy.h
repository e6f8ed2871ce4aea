/*
 * Declares the local strategy for cameras driven through UVC properties. The base class receives
 * the target and the resolver, and the data source stays here for the steps. Both live reading
 * steps have to be overridden although they have nothing to read, since they are pure virtual in
 * the base and the class could not be created otherwise.
 */
#pragma once

#include "features/property_controls/data/strategies/base_local_strategy.h"

namespace zv {

class UvcPropertyDataSource;

// UVC image processing of a local camera. Writes carry the auto flag; there are no live readings.
class UvcLocalStrategy final : public BaseLocalStrategy {
public:
    UvcLocalStrategy(PropertyOperationTarget target, const LocalPropertySessionResolver& resolver,
                     UvcPropertyDataSource& dataSource);

    void validatePropertyId(const PropertyIdentifier& id) const override;

protected:
    QCoro::Task<SdkPropertyValueDto> executeGetPropertyValue(ZnCameraHandle handle,
                                                             PropertyIdentifier id) override;
    QCoro::Task<SdkPropertyRangeDto> executeGetPropertyRange(ZnCameraHandle handle,
                                                             PropertyIdentifier id) override;
    QCoro::Task<void> executeSetPropertyValue(ZnCameraHandle handle, PropertyIdentifier id, int value,
                                              std::optional<int> modeFlag) override;
    QCoro::Task<int> executeGetCurrentExposure(ZnCameraHandle handle) override;
    QCoro::Task<int> executeGetCurrentGain(ZnCameraHandle handle) override;

private:
    // Borrowed, so it must outlive the strategy.
    UvcPropertyDataSource& dataSource_;
};

}  // namespace zv
