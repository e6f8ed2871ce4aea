/*
 * Wraps a child widget and, after it is first shown, leads to the start-up notice. showEvent
 * queues afterFirstFrame, which starts loading the setting and a delay timer; when that fires,
 * runNotice waits for the setting to settle and awaits the launcher. The chain ends quietly if the
 * listener or the setting's notifier is gone, or if the setting is off.
 */
#include "features/app_update/presentation/widgets/app_update_startup_listener.h"

#include <QTimer>
#include <QVBoxLayout>

#include "features/app_update/presentation/providers/app_update_notification_notifier.h"
#include "features/app_update/presentation/services/app_update_notification_service.h"

namespace zv {

namespace {

class QtAppUpdateStartupTimer final : public AppUpdateStartupTimer {
public:
    void start(int ms, std::function<void()> fire) override {
        timer_.setSingleShot(true);
        // One start per object: connections add up, so after a second start both functions would
        // run.
        QObject::connect(&timer_, &QTimer::timeout, std::move(fire));
        timer_.start(ms);
    }

private:
    QTimer timer_;
};

}  // namespace

std::unique_ptr<AppUpdateStartupTimer> createQtAppUpdateStartupTimer() {
    return std::make_unique<QtAppUpdateStartupTimer>();
}

AppUpdateStartupListener::AppUpdateStartupListener(ProviderContainer& container, QWidget* child,
                                                   QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("app-update-startup-listener"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Adding the child to the layout makes this listener its parent, and so its owner.
    if (child) layout->addWidget(child);
}

AppUpdateStartupListener::~AppUpdateStartupListener() = default;

void AppUpdateStartupListener::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A show event comes again after each hide and show; the flag lets only the first one through.
    if (firstFrameSeen_) return;
    firstFrameSeen_ = true;
    // Queued: runs once the first frame is on screen.
    QTimer::singleShot(0, this, [this] { afterFirstFrame(); });
}

void AppUpdateStartupListener::afterFirstFrame() {
    // The stored setting loads during the delay.
    container_.read(appUpdateNotificationProvider);
    const int delay = container_.read(appUpdateStartupDelayProvider);
    // Kept in a member so that the timer outlives this call. The lambda below holds a bare this,
    // which relies on the timer not firing once the listener is gone.
    timer_ = container_.read(appUpdateStartupTimerFactoryProvider)();
    timer_->start(delay, [this] {
        auto notice = runNotice(QPointer<AppUpdateStartupListener>(this), &container_);
        Q_UNUSED(notice);
    });
}

QCoro::Task<> AppUpdateStartupListener::runNotice(QPointer<AppUpdateStartupListener> self,
                                                  ProviderContainer* container) {
    if (!self) co_return;
    const QPointer<AppUpdateNotificationNotifier> setting(&container->read(appUpdateNotificationProvider));
    auto settled = AppUpdateNotificationNotifier::whenSettled(setting);
    const bool loaded = co_await std::move(settled);
    // The order matters: loaded is false when the notifier went away, so setting is dereferenced
    // only after that test, and the container is read again only if the listener still lives.
    if (!loaded || !self || !setting->state().shouldShowNotification) co_return;
    // A copy in the coroutine's frame, so the function object lives until the notice it started
    // has completed.
    const auto launcher = container->read(appUpdateStartupNotificationLauncherProvider);
    auto shown = launcher(self, *container);
    co_await std::move(shown);
}

}  // namespace zv
