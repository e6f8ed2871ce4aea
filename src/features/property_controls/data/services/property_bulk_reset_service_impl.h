#pragma once

#include "features/property_controls/domain/services/property_bulk_reset_service.h"

namespace zv {

class BralixRemoteDataSource;
class LocalPropertySessionResolver;
class QuorbelDeviceDatasource;

// A Bralix camera: one POST to its image-settings reset. A local camera: one SDK call on the open
// main session's handle, without the time limit of the other property calls.
class PropertyBulkResetServiceImpl final : public PropertyBulkResetService {
public:
    // The gateway is null where no camera SDK is loaded (a tool that probes only a network camera);
    // a local camera's reset then fails as unsupported.
    PropertyBulkResetServiceImpl(QuorbelDeviceDatasource* gateway, BralixRemoteDataSource& bralixDataSource,
                                 const LocalPropertySessionResolver& sessionResolver);

    QCoro::Task<void> resetIspProperties(PropertyOperationTarget target) override;

private:
    QuorbelDeviceDatasource* gateway_;
    BralixRemoteDataSource& bralixDataSource_;
    const LocalPropertySessionResolver& sessionResolver_;
};

}  // namespace zv
