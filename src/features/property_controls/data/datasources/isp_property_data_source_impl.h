/*
 * Joins the abstract ISP interface to the shared call handling, so callers depend on the interface
 * while the gateway and handler stay internal.
 */
#pragma once

#include "features/property_controls/data/datasources/base_local_property_data_source.h"
#include "features/property_controls/data/datasources/isp_property_data_source.h"

namespace zv {

// The base is inherited privately because it is only a means of implementation: outside code
// cannot convert to it or reach its helpers.
class IspPropertyDataSourceImpl final : public IspPropertyDataSource, private BaseLocalPropertyDataSource {
public:
    IspPropertyDataSourceImpl(QuorbelDeviceDatasource& gateway, const SdkResultHandler& handler)
        : BaseLocalPropertyDataSource(gateway, handler) {}

    QCoro::Task<SdkPropertyValueDto> getPropertyValue(ZnCameraHandle handle, IspPropertyId id) override;
    QCoro::Task<SdkPropertyRangeDto> getPropertyRange(ZnCameraHandle handle, IspPropertyId id) override;
    QCoro::Task<void> setProperty(ZnCameraHandle handle, IspPropertyId id, int value) override;
    QCoro::Task<int> getCurrentExposure(ZnCameraHandle handle) override;
    QCoro::Task<int> getCurrentGain(ZnCameraHandle handle) override;
};

}  // namespace zv
