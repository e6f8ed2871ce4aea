#pragma once

#include <memory>

#include "features/property_controls/domain/services/property_bulk_reset_service.h"

namespace zv {

class BralixRemoteDataSource;
class LocalPropertySessionResolver;
class QuorbelDeviceDatasource;

// A Bralix camera: one POST to its image-settings reset. A local camera: one SDK call on the open
// main session's handle, without the time limit of the other property calls.
class PropertyBulkResetServiceImpl final : public PropertyBulkResetService {
public:
    PropertyBulkResetServiceImpl(std::shared_ptr<QuorbelDeviceDatasource> gateway,
                                 std::shared_ptr<BralixRemoteDataSource> bralixDataSource,
                                 std::shared_ptr<const LocalPropertySessionResolver> sessionResolver);

    QCoro::Task<void> resetIspProperties(PropertyOperationTarget target) override;

private:
    std::shared_ptr<QuorbelDeviceDatasource> gateway_;
    std::shared_ptr<BralixRemoteDataSource> bralixDataSource_;
    std::shared_ptr<const LocalPropertySessionResolver> sessionResolver_;
};

}  // namespace zv
