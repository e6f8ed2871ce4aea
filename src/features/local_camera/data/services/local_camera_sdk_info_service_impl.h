/*
 * Answers the SDK version query by asking the device gateway afresh on each call; the gateway is
 * borrowed and must outlive this object.
 */
#pragma once

#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/domain/services/local_camera_sdk_info_service.h"

namespace zv {

class LocalCameraSdkInfoServiceImpl final : public LocalCameraSdkInfoService {
public:
    explicit LocalCameraSdkInfoServiceImpl(QuorbelDeviceDatasource& gateway) : gateway_(gateway) {}

    QCoro::Task<QString> getSdkVersion() override { return gateway_.getZantriSDKVersion(); }

private:
    QuorbelDeviceDatasource& gateway_;
};

}  // namespace zv
