/*
 * Ties the abstract UVC interface to the shared gateway and handler plumbing, which callers
 * holding the interface do not see.
 */
#pragma once

#include "features/property_controls/data/datasources/base_local_property_data_source.h"
#include "features/property_controls/data/datasources/uvc_property_data_source.h"

namespace zv {

// Private inheritance lends the read and write helpers without making this class usable as its
// base from outside.
class UvcPropertyDataSourceImpl final : public UvcPropertyDataSource, private BaseLocalPropertyDataSource {
public:
    UvcPropertyDataSourceImpl(QuorbelDeviceDatasource& gateway, const SdkResultHandler& handler)
        : BaseLocalPropertyDataSource(gateway, handler) {}

    QCoro::Task<SdkPropertyValueDto> getPropertyValue(ZnCameraHandle handle, UvcPropertyId id) override;
    QCoro::Task<SdkPropertyRangeDto> getPropertyRange(ZnCameraHandle handle, UvcPropertyId id) override;
    QCoro::Task<void> setProperty(ZnCameraHandle handle, UvcPropertyId id, int value, int flag) override;
};

}  // namespace zv
