#pragma once

#include <qcoro/qcorofwd.h>

#include "features/property_controls/data/dto/sdk_property_range_dto.h"
#include "features/property_controls/data/dto/sdk_property_value_dto.h"
#include "features/property_controls/domain/entities/property_identifier.h"
#include "zantrisdk/zn_types.h"

namespace zv {

// ISP image processing and the live exposure and gain of an open local camera. Every call is
// bounded and fails with a property error.
class IspPropertyDataSource {
public:
    virtual ~IspPropertyDataSource() = default;
    virtual QCoro::Task<SdkPropertyValueDto> getPropertyValue(ZnCameraHandle handle, IspPropertyId id) = 0;
    virtual QCoro::Task<SdkPropertyRangeDto> getPropertyRange(ZnCameraHandle handle, IspPropertyId id) = 0;
    virtual QCoro::Task<void> setProperty(ZnCameraHandle handle, IspPropertyId id, int value) = 0;
    virtual QCoro::Task<int> getCurrentExposure(ZnCameraHandle handle) = 0;
    virtual QCoro::Task<int> getCurrentGain(ZnCameraHandle handle) = 0;
};

}  // namespace zv
