#pragma once

#include <memory>

#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/domain/services/local_camera_sdk_info_service.h"

namespace zv {

class LocalCameraSdkInfoServiceImpl final : public LocalCameraSdkInfoService {
public:
    explicit LocalCameraSdkInfoServiceImpl(std::shared_ptr<QuorbelDeviceDatasource> gateway)
        : gateway_(std::move(gateway)) {}

    QCoro::Task<QString> getSdkVersion() override { return gateway_->getZantriSDKVersion(); }

private:
    std::shared_ptr<QuorbelDeviceDatasource> gateway_;
};

}  // namespace zv
