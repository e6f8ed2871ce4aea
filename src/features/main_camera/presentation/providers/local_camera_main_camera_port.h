#pragma once

#include <memory>

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "features/main_camera/domain/entities/main_camera_state.h"

namespace zv {

class CameraInformationNotifier;

// What the start-up dialogs need of the main camera selection; tests put a fake in.
class LocalCameraMainCameraPort : public QObject {
    Q_OBJECT
public:
    virtual MainCameraState mainCameraState() const = 0;
    // Completes once the selection has run; its outcome is read from mainCameraState().
    virtual QCoro::Task<void> selectCamera(QString id) = 0;

signals:
    void mainCameraStateChanged();
};

// The port over the camera information notifier.
class CameraInformationMainCameraPort final : public LocalCameraMainCameraPort {
public:
    explicit CameraInformationMainCameraPort(CameraInformationNotifier& camera);

    MainCameraState mainCameraState() const override;
    QCoro::Task<void> selectCamera(QString id) override;

private:
    CameraInformationNotifier& camera_;
};

std::unique_ptr<LocalCameraMainCameraPort> createLocalCameraMainCameraPort(ProviderContainer& container);

inline const Provider<LocalCameraMainCameraPort> localCameraMainCameraPortProvider{
    createLocalCameraMainCameraPort, "localCameraMainCameraPortProvider"};

}  // namespace zv
