/*
 * Declares the local strategy for cameras driven through ISP properties. It hands the target and
 * the resolver to BaseLocalStrategy and keeps just the data source for itself. Callers use the
 * public PropertyStrategy methods, because the overridden steps are protected.
 */
#pragma once

#include "features/property_controls/data/strategies/base_local_strategy.h"

namespace zv {

// A forward declaration is enough, as this header uses the class only by reference.
class IspPropertyDataSource;

// ISP image processing and the live readings of a local camera. Writes ignore any mode flag.
class IspLocalStrategy final : public BaseLocalStrategy {
public:
    IspLocalStrategy(PropertyOperationTarget target, const LocalPropertySessionResolver& resolver,
                     IspPropertyDataSource& dataSource);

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
    IspPropertyDataSource& dataSource_;
};

}  // namespace zv
