#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QHash>

#include "features/preview_overlay/domain/repositories/imu_repository.h"
#include "zantrisdk/zn_types.h"

namespace zv {

class LocalCameraMainSessionStore;
class QuorbelDeviceDatasource;

// Reads IMU samples of the main local camera through the SDK gateway. The support answer is
// remembered per device path together with the handle it was obtained on, so a reopened camera
// is asked again.
class ImuRepositoryImpl final : public ImuRepository {
public:
    // The gateway is taken at the first call that needs it, so a view that only shows the toggle
    // does not bring the camera SDK up.
    using GatewaySource = std::function<QuorbelDeviceDatasource&()>;

    ImuRepositoryImpl(GatewaySource gateway, const LocalCameraMainSessionStore& sessions);

    QCoro::Task<bool> checkImuSupport(QString devicePath) override;
    QCoro::Task<ImuData> getImuData(QString devicePath) override;

private:
    std::optional<ZnCameraHandle> handleFor(const QString& devicePath) const;
    QCoro::Task<bool> enableImuMode(QString devicePath, ZnCameraHandle handle);

    QuorbelDeviceDatasource& gateway();

    GatewaySource gatewaySource_;
    QuorbelDeviceDatasource* gateway_ = nullptr;  // taken at the first call that needs it
    const LocalCameraMainSessionStore& sessions_;
    // shared: a support check under way writes its answer through its own share, whatever became
    // of the repository while it waited
    std::shared_ptr<QHash<QString, bool>> supportByPath_ = std::make_shared<QHash<QString, bool>>();
    std::shared_ptr<QHash<QString, int>> handleByPath_ = std::make_shared<QHash<QString, int>>();
};

}  // namespace zv
