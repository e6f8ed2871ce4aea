/*
 * Splits each property operation on a local camera into a public entry point and a protected step
 * that a subclass fills in. The public overrides take what a PropertyStrategy caller knows, while
 * the steps also receive an SDK handle. The two property reads hand back SDK DTOs, so a subclass
 * never builds a PropertyValue or PropertyRange itself. validatePropertyId is not overridden here,
 * so a concrete subclass must supply it along with the steps.
 */
#pragma once

#include "features/property_controls/data/dto/sdk_property_range_dto.h"
#include "features/property_controls/data/dto/sdk_property_value_dto.h"
#include "features/property_controls/data/strategies/property_strategy.h"
#include "features/property_controls/domain/entities/property_operation_target.h"
#include "zantrisdk/zn_types.h"

namespace zv {

class LocalPropertySessionResolver;

// The local paths: each operation validates the identifier, resolves the open camera's handle and
// then runs the step its subclass supplies.
class BaseLocalStrategy : public PropertyStrategy {
public:
    QCoro::Task<PropertyValue> getPropertyValue(PropertyIdentifier id) override;
    QCoro::Task<PropertyRange> getPropertyRange(PropertyIdentifier id) override;
    QCoro::Task<void> setPropertyValue(PropertyIdentifier id, int value,
                                       std::optional<int> modeFlag) override;
    QCoro::Task<int> getCurrentExposure() override;
    QCoro::Task<int> getCurrentGain() override;

protected:
    BaseLocalStrategy(PropertyOperationTarget target, const LocalPropertySessionResolver& resolver);

    // A session error passes unchanged; any other failure becomes "Failed to get camera handle for
    // <devicePath>".
    ZnCameraHandle resolveHandle() const;

    virtual QCoro::Task<SdkPropertyValueDto> executeGetPropertyValue(ZnCameraHandle handle,
                                                                     PropertyIdentifier id) = 0;
    virtual QCoro::Task<SdkPropertyRangeDto> executeGetPropertyRange(ZnCameraHandle handle,
                                                                     PropertyIdentifier id) = 0;
    virtual QCoro::Task<void> executeSetPropertyValue(ZnCameraHandle handle, PropertyIdentifier id, int value,
                                                      std::optional<int> modeFlag) = 0;
    // The live readings name no property, so neither step receives an identifier to check.
    virtual QCoro::Task<int> executeGetCurrentExposure(ZnCameraHandle handle) = 0;
    virtual QCoro::Task<int> executeGetCurrentGain(ZnCameraHandle handle) = 0;

    const PropertyOperationTarget& target() const { return target_; }

private:
    PropertyOperationTarget target_;
    // Held by reference, unlike the target, so the resolver must outlive the strategy.
    const LocalPropertySessionResolver& resolver_;
};

}  // namespace zv
