#pragma once

#include <functional>
#include <memory>

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"

namespace zv {

// A one-shot timer; destroying it cancels it. Tests put one driven by a manual clock in its place.
class AppUpdateStartupTimer {
public:
    virtual ~AppUpdateStartupTimer() = default;
    virtual void start(int ms, std::function<void()> fire) = 0;
};

using AppUpdateStartupTimerFactory = std::function<std::unique_ptr<AppUpdateStartupTimer>()>;

// A QTimer.
std::unique_ptr<AppUpdateStartupTimer> createQtAppUpdateStartupTimer();

inline const Provider<AppUpdateStartupTimerFactory> appUpdateStartupTimerFactoryProvider{
    [](ProviderContainer&) {
        return std::make_unique<AppUpdateStartupTimerFactory>(&createQtAppUpdateStartupTimer);
    },
    "appUpdateStartupTimerFactoryProvider"};

// Wraps the home screen's content, which it shows unchanged: the delay after the first frame
// (1.5 s), then the start-up update notice when the stored setting allows it. The setting is
// waited for, so a stored "no" is honoured. Closing the screen before cancels the step.
class AppUpdateStartupListener : public QWidget {
    Q_OBJECT
public:
    AppUpdateStartupListener(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr);
    ~AppUpdateStartupListener() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void afterFirstFrame();
    static QCoro::Task<> runNotice(QPointer<AppUpdateStartupListener> self, ProviderContainer* container);

    ProviderContainer& container_;
    std::unique_ptr<AppUpdateStartupTimer> timer_;
    bool firstFrameSeen_ = false;
};

}  // namespace zv
