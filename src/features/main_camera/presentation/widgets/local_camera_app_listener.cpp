#include "features/main_camera/presentation/widgets/local_camera_app_listener.h"

#include <exception>

#include <QTimer>
#include <QVBoxLayout>

#include "core/di/provider_container.h"
#include "features/local_camera/domain/events/local_camera_health_events.h"
#include "features/main_camera/presentation/providers/local_camera_selection_dialog_notifier.h"
#include "features/main_camera/presentation/providers/local_camera_startup_providers.h"

namespace zv {

LocalCameraAppListener::LocalCameraAppListener(ProviderContainer& container, QWidget* child, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("local-camera-app-listener"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child) layout->addWidget(child);
    unhealthySubscription_ =
        container_.read(localCameraUnhealthyReleasedEventsProvider)
            .listen(this, [this](const std::shared_ptr<const LocalCameraUnhealthyReleasedEvent>& event) {
                handleUnhealthyCameraReleased(event);
            });
}

LocalCameraAppListener::~LocalCameraAppListener() {
    if (startupTimer_) startupTimer_->stop();
    QObject::disconnect(unhealthySubscription_);
}

void LocalCameraAppListener::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (firstFrameSeen_) return;
    firstFrameSeen_ = true;
    // Queued: runs once the first frame is on screen.
    QTimer::singleShot(0, this, [this] { afterFirstFrame(); });
}

void LocalCameraAppListener::afterFirstFrame() {
    // The stored "show the dialog" choice is read now, during the delay, so the start-up flow finds
    // it read and does not wait for it on top of the delay.
    container_.read(localCameraSelectionDialogProvider);
    const auto delay = container_.read(localCameraStartupDialogDelayProvider);
    startupTimer_ = new QTimer(this);
    startupTimer_->setSingleShot(true);
    connect(startupTimer_, &QTimer::timeout, this, [this] {
        auto startup = runStartup(QPointer<LocalCameraAppListener>(this), &container_);
        Q_UNUSED(startup);
    });
    startupTimer_->start(delay);
}

QCoro::Task<> LocalCameraAppListener::runStartup(QPointer<LocalCameraAppListener> self,
                                                 ProviderContainer* container) {
    if (!self) co_return;
    const auto launcher = container->read(localCameraStartupDialogLauncherProvider);
    auto launched = launcher.launch(self, *container);
    co_await std::move(launched);
}

void LocalCameraAppListener::handleUnhealthyCameraReleased(
    const std::shared_ptr<const LocalCameraUnhealthyReleasedEvent>& event) {
    // One dialog at a time; events meanwhile are dropped, not queued.
    if (isUnhealthyDialogShowing_) return;
    isUnhealthyDialogShowing_ = true;
    const QString name = event->displayName();
    QMetaObject::invokeMethod(
        this,
        [this, name] {
            auto shown = runUnhealthyDialog(QPointer<LocalCameraAppListener>(this), &container_, name);
            Q_UNUSED(shown);
        },
        Qt::QueuedConnection);
}

QCoro::Task<> LocalCameraAppListener::runUnhealthyDialog(QPointer<LocalCameraAppListener> self,
                                                         ProviderContainer* container, QString cameraName) {
    if (!self) co_return;
    try {
        const auto launcher = container->read(localCameraUnhealthyDialogLauncherProvider);
        auto shown = launcher.launch(self, cameraName);
        co_await std::move(shown);
    } catch (...) {
        // The flag is cleared whatever the dialog's end; its failure is not this listener's.
    }
    if (self) self->isUnhealthyDialogShowing_ = false;
}

}  // namespace zv
