/*
 * Serves ISP reads and writes by describing each gateway call as a lambda and passing it to the
 * base class, which runs it under the result handler. The methods are not coroutines themselves:
 * they return the base's task directly. The operation text names the property, so an error can be
 * traced to it.
 */
#include "features/property_controls/data/datasources/isp_property_data_source_impl.h"

#include <qcoro/qcorotask.h>

#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/property_controls/data/mappers/isp_sdk_mapper.h"

namespace zv {

QCoro::Task<SdkPropertyValueDto> IspPropertyDataSourceImpl::getPropertyValue(ZnCameraHandle handle,
                                                                             IspPropertyId id) {
    // The id is mapped while the lambda is built, before the handled call begins. Capturing the
    // gateway pointer and plain values instead of this keeps the stored call independent of the
    // data source object.
    MapCall call = [gateway = &gateway_, handle, property = IspSdkMapper::toSdkEnum(id)] {
        return gateway->getIspProperty(handle, property);
    };
    return readValue(std::move(call), QStringLiteral("get ISP property value for ") + propertyIdName(id));
}

QCoro::Task<SdkPropertyRangeDto> IspPropertyDataSourceImpl::getPropertyRange(ZnCameraHandle handle,
                                                                             IspPropertyId id) {
    MapCall call = [gateway = &gateway_, handle, property = IspSdkMapper::toSdkEnum(id)] {
        return gateway->getIspPropertyRange(handle, property);
    };
    return readRange(std::move(call), QStringLiteral("get ISP property range for ") + propertyIdName(id));
}

QCoro::Task<void> IspPropertyDataSourceImpl::setProperty(ZnCameraHandle handle, IspPropertyId id, int value) {
    // The value goes to the gateway as given; no range check or clamping happens here.
    VoidCall call = [gateway = &gateway_, handle, property = IspSdkMapper::toSdkEnum(id), value] {
        return gateway->setIspProperty(handle, property, value);
    };
    return write(std::move(call), QStringLiteral("set ISP property ") + propertyIdName(id));
}

QCoro::Task<int> IspPropertyDataSourceImpl::getCurrentExposure(ZnCameraHandle handle) {
    IntCall call = [gateway = &gateway_, handle] { return gateway->getCurrentExposure(handle); };
    return readInt(std::move(call), QStringLiteral("get current exposure"));
}

QCoro::Task<int> IspPropertyDataSourceImpl::getCurrentGain(ZnCameraHandle handle) {
    IntCall call = [gateway = &gateway_, handle] { return gateway->getCurrentGain(handle); };
    return readInt(std::move(call), QStringLiteral("get current gain"));
}

}  // namespace zv
