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
class WindowCloseConfirmation;

// One window state for the title bar, window buttons and frame, fed by the controller's events.
class WindowStateNotifier : public StateNotifier<AppWindowState> {
    Q_OBJECT
public:
    // The controller, the clean-up registry and the confirmation outlive the notifier. Without a
    // confirmation every close the user starts goes on.
    WindowStateNotifier(WindowController& controller, AppCleanupRegistry& cleanup,
                        AppWindowState initial = AppWindowState{}, QObject* parent = nullptr);
    WindowStateNotifier(WindowController& controller, AppCleanupRegistry& cleanup,
                        WindowCloseConfirmation* confirmation, AppWindowState initial = AppWindowState{},
                        QObject* parent = nullptr);
    ~WindowStateNotifier() override;

    // The first call starts the initialisation; every later call waits for that same run.
    QCoro::Task<> initialize();
    QCoro::Task<bool> startDragging();
    QCoro::Task<bool> startResize(WindowResizeDirection direction);
    QCoro::Task<> minimize();
    QCoro::Task<> toggleMaximize();
    // Closes at once: clean-up, then the controller's close, which ends the process. For a close
    // nobody can be asked about (a termination signal).
    QCoro::Task<> close();
    // The user's close (the close button, the window system's close request): asks the confirmation
    // first and closes only when it agrees. Nothing while closing or while the question is open.
    QCoro::Task<> requestClose();
    bool isAskingToClose() const { return askingToClose_; }

    WindowController& controller() { return controller_; }

signals:
    void initializationFinished();

private:
    QCoro::Task<> runInitialization();
    void handleEvent(const AppWindowEvent& event);
    bool refusesWindowGestures() const;

    WindowController& controller_;
    AppCleanupRegistry& cleanup_;
    WindowCloseConfirmation* confirmation_ = nullptr;
    bool askingToClose_ = false;
    QMetaObject::Connection subscription_;
    bool initializationStarted_ = false;
    bool initializationDone_ = false;
};

}  // namespace zv
