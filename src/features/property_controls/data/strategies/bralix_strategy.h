#pragma once

#include "features/cross_feature_camera/domain/entities/camera_property_control_target.h"
#include "features/property_controls/data/strategies/property_strategy.h"
#include "features/property_controls/domain/entities/property_operation_target.h"

namespace zv {

class BralixRemoteDataSource;

// The image settings of a Bralix network camera (ISP properties only). Failures other than
// property errors are logged and become PropertyRemoteException "<context>: <error>"; a camera
// that answers a write with another value fails with PropertyValidationException.
class BralixStrategy final : public PropertyStrategy {
public:
    BralixStrategy(PropertyOperationTarget target, BralixRemoteDataSource& dataSource);

    void validatePropertyId(const PropertyIdentifier& id) const override;
    QCoro::Task<PropertyValue> getPropertyValue(PropertyIdentifier id) override;
    QCoro::Task<PropertyRange> getPropertyRange(PropertyIdentifier id) override;
    QCoro::Task<void> setPropertyValue(PropertyIdentifier id, int value,
                                       std::optional<int> modeFlag) override;
    QCoro::Task<int> getCurrentExposure() override;
    QCoro::Task<int> getCurrentGain() override;

    // The property error a failure under context becomes.
    static std::exception_ptr convertFailure(const std::exception_ptr& failure, const QString& context);

private:
    // Throws PropertyTargetUnavailableException when the target has no host and port.
    BralixPropertyTarget endpoint() const;

    PropertyOperationTarget target_;
    BralixRemoteDataSource& dataSource_;
};

}  // namespace zv
