#pragma once

#include <memory>
#include <optional>

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "app/windowing/domain/entities/window_state.h"
#include "app/windowing/domain/services/window_controller.h"
#include "core/state/state_notifier.h"

namespace zv {

class AppCleanupRegistry;

// One window state for the title bar, window buttons and frame, fed by the controller's events.
class WindowStateNotifier : public StateNotifier<AppWindowState> {
    Q_OBJECT
public:
    WindowStateNotifier(std::shared_ptr<WindowController> controller,
                        std::shared_ptr<AppCleanupRegistry> cleanup,
                        AppWindowState initial = AppWindowState{}, QObject* parent = nullptr);
    ~WindowStateNotifier() override;

    // The first call starts the initialisation; every later call waits for that same run.
    QCoro::Task<> initialize();
    QCoro::Task<bool> startDragging();
    QCoro::Task<bool> startResize(WindowResizeDirection direction);
    QCoro::Task<> minimize();
    QCoro::Task<> toggleMaximize();
    QCoro::Task<> close();

    WindowController& controller() { return *controller_; }

signals:
    void initializationFinished();

private:
    QCoro::Task<> runInitialization();
    void handleEvent(const AppWindowEvent& event);
    bool refusesWindowGestures() const;

    std::shared_ptr<WindowController> controller_;
    std::shared_ptr<AppCleanupRegistry> cleanup_;
    QMetaObject::Connection subscription_;
    bool initializationStarted_ = false;
    bool initializationDone_ = false;
};

}  // namespace zv
