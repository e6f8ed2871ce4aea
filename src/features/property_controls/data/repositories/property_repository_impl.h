#pragma once

#include <memory>

#include "features/property_controls/domain/repositories/property_repository.h"

namespace zv {

class BralixRemoteDataSource;
class IspPropertyDataSource;
class LocalPropertySessionResolver;
class PropertyStrategy;
class UvcPropertyDataSource;

// Picks the access path for every single call: a Bralix camera goes to BralixStrategy; a local one
// by the identifier's family, or, for the live readings, by the target's control mode.
class PropertyRepositoryImpl final : public PropertyRepository {
public:
    // The local data sources are null where no camera SDK is loaded (a tool that probes only a
    // network camera); a local camera's call then fails as unsupported.
    PropertyRepositoryImpl(IspPropertyDataSource* ispDataSource, UvcPropertyDataSource* uvcDataSource,
                           BralixRemoteDataSource& bralixDataSource,
                           const LocalPropertySessionResolver& sessionResolver);

    QCoro::Task<Property> getProperty(PropertyOperationTarget target, PropertyIdentifier id) override;
    QCoro::Task<PropertyValue> getPropertyValue(PropertyOperationTarget target,
                                                PropertyIdentifier id) override;
    QCoro::Task<PropertyRange> getPropertyRange(PropertyOperationTarget target,
                                                PropertyIdentifier id) override;
    QCoro::Task<void> setPropertyValue(PropertyOperationTarget target, PropertyIdentifier id, int value,
                                       std::optional<int> modeFlag) override;
    QCoro::Task<int> getCurrentExposure(PropertyOperationTarget target) override;
    QCoro::Task<int> getCurrentGain(PropertyOperationTarget target) override;

    // The path for one call; no identifier for the live readings.
    std::unique_ptr<PropertyStrategy> strategyFor(const PropertyOperationTarget& target,
                                                  std::optional<PropertyIdentifier> id) const;

private:
    IspPropertyDataSource* ispDataSource_;
    UvcPropertyDataSource* uvcDataSource_;
    BralixRemoteDataSource& bralixDataSource_;
    const LocalPropertySessionResolver& sessionResolver_;
    // shared: a lifetime token; a read between its two steps when the container has gone (a test's
    // teardown) sees it expired and does not take the second step.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace zv
