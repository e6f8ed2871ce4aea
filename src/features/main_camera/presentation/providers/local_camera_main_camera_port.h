#pragma once

#include <memory>

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "features/main_camera/domain/entities/main_camera_state.h"

namespace zv {

// What the start-up dialogs need of the main camera selection, which sits above this layer: the
// application fills it with the camera information notifier.
class LocalCameraMainCameraPort : public QObject {
    Q_OBJECT
public:
    virtual MainCameraState mainCameraState() const = 0;
    // Completes once the selection has run; its outcome is read from mainCameraState().
    virtual QCoro::Task<void> selectCamera(QString id) = 0;

signals:
    void mainCameraStateChanged();
};

// Used when nothing is connected: no main camera, and every selection fails.
class UnconnectedLocalCameraMainCameraPort final : public LocalCameraMainCameraPort {
public:
    MainCameraState mainCameraState() const override { return {}; }
    QCoro::Task<void> selectCamera(QString id) override;
};

inline const Provider<LocalCameraMainCameraPort> localCameraMainCameraPortProvider{
    [](ProviderContainer&) -> std::shared_ptr<LocalCameraMainCameraPort> {
        return std::make_shared<UnconnectedLocalCameraMainCameraPort>();
    },
    "localCameraMainCameraPortProvider"};

}  // namespace zv
