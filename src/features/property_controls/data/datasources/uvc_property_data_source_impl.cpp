/*
 * Serves UVC reads and writes by packing each gateway call into a lambda that the base class runs
 * under the result handler. Ids are mapped to the SDK's enum first, and the operation text carries
 * the property's name for error messages.
 */
#include "features/property_controls/data/datasources/uvc_property_data_source_impl.h"

#include <qcoro/qcorotask.h>

#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/property_controls/data/mappers/uvc_sdk_mapper.h"

namespace zv {

QCoro::Task<SdkPropertyValueDto> UvcPropertyDataSourceImpl::getPropertyValue(ZnCameraHandle handle,
                                                                             UvcPropertyId id) {
    // Captures the gateway pointer and copies of the arguments, since the lambda may not refer to
    // parameters that end with this method.
    MapCall call = [gateway = &gateway_, handle, property = UvcSdkMapper::toSdkEnum(id)] {
        return gateway->getUvcProperty(handle, property);
    };
    return readValue(std::move(call), QStringLiteral("get UVC property value for ") + propertyIdName(id));
}

QCoro::Task<SdkPropertyRangeDto> UvcPropertyDataSourceImpl::getPropertyRange(ZnCameraHandle handle,
                                                                             UvcPropertyId id) {
    MapCall call = [gateway = &gateway_, handle, property = UvcSdkMapper::toSdkEnum(id)] {
        return gateway->getUvcPropertyRange(handle, property);
    };
    return readRange(std::move(call), QStringLiteral("get UVC property range for ") + propertyIdName(id));
}

QCoro::Task<void> UvcPropertyDataSourceImpl::setProperty(ZnCameraHandle handle, UvcPropertyId id, int value,
                                                         int flag) {
    // Value and flag travel in one call, so a caller changing only one of them must still supply
    // the other.
    VoidCall call = [gateway = &gateway_, handle, property = UvcSdkMapper::toSdkEnum(id), value, flag] {
        return gateway->setUvcProperty(handle, property, value, flag);
    };
    return write(std::move(call), QStringLiteral("set UVC property ") + propertyIdName(id));
}

}  // namespace zv
