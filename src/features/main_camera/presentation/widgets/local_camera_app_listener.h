#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QTimer;

namespace zv {

class LocalCameraUnhealthyReleasedEvent;
class ProviderContainer;

// Wraps the home screen: runs the start-up camera selection once, a moment after the first frame,
// and tells the user about a camera released as unhealthy, one dialog at a time. Its child is
// shown unchanged.
class LocalCameraAppListener : public QWidget {
    Q_OBJECT
public:
    LocalCameraAppListener(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr);
    ~LocalCameraAppListener() override;

    bool isUnhealthyDialogShowing() const { return isUnhealthyDialogShowing_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void afterFirstFrame();
    void handleUnhealthyCameraReleased(const std::shared_ptr<const LocalCameraUnhealthyReleasedEvent>& event);
    static QCoro::Task<> runStartup(QPointer<LocalCameraAppListener> self, ProviderContainer* container);
    static QCoro::Task<> runUnhealthyDialog(QPointer<LocalCameraAppListener> self,
                                            ProviderContainer* container, QString cameraName);

    ProviderContainer& container_;
    QMetaObject::Connection unhealthySubscription_;
    QTimer* startupTimer_ = nullptr;
    bool firstFrameSeen_ = false;
    bool isUnhealthyDialogShowing_ = false;
};

}  // namespace zv
