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
    // The controller and the clean-up registry outlive the notifier.
    WindowStateNotifier(WindowController& controller, AppCleanupRegistry& cleanup,
                        AppWindowState initial = AppWindowState{}, QObject* parent = nullptr);
    ~WindowStateNotifier() override;

    // The first call starts the initialisation; every later call waits for that same run.
    QCoro::Task<> initialize();
    QCoro::Task<bool> startDragging();
    QCoro::Task<bool> startResize(WindowResizeDirection direction);
    QCoro::Task<> minimize();
    QCoro::Task<> toggleMaximize();
    QCoro::Task<> close();

    WindowController& controller() { return controller_; }

signals:
    void initializationFinished();

private:
    QCoro::Task<> runInitialization();
    void handleEvent(const AppWindowEvent& event);
    bool refusesWindowGestures() const;

    WindowController& controller_;
    AppCleanupRegistry& cleanup_;
    QMetaObject::Connection subscription_;
    bool initializationStarted_ = false;
    bool initializationDone_ = false;
};

}  // namespace zv
