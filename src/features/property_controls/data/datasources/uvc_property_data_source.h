#pragma once

#include <qcoro/qcorofwd.h>

#include "features/property_controls/data/dto/sdk_property_range_dto.h"
#include "features/property_controls/data/dto/sdk_property_value_dto.h"
#include "features/property_controls/domain/entities/property_identifier.h"
#include "zantrisdk/zn_types.h"

namespace zv {

// UVC image processing of an open local camera. Every call is bounded and fails with a property
// error.
class UvcPropertyDataSource {
public:
    virtual ~UvcPropertyDataSource() = default;
    virtual QCoro::Task<SdkPropertyValueDto> getPropertyValue(ZnCameraHandle handle, UvcPropertyId id) = 0;
    virtual QCoro::Task<SdkPropertyRangeDto> getPropertyRange(ZnCameraHandle handle, UvcPropertyId id) = 0;
    // flag 1 is automatic.
    virtual QCoro::Task<void> setProperty(ZnCameraHandle handle, UvcPropertyId id, int value, int flag) = 0;
};

}  // namespace zv
