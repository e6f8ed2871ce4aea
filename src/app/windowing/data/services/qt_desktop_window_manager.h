/*
 * Adapts AppMainWindow to the DesktopWindowManager interface, so that a controller can work
 * without knowing the Qt window. Commands go inwards through window(), and events come back out
 * through notify(). Neither the window nor the listeners are owned here.
 */
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include "app/windowing/data/services/app_main_window.h"
#include "app/windowing/data/services/desktop_window_manager.h"

namespace zv {

// The desktop window-manager facility over Qt's own window of this process.
class QtDesktopWindowManager : public QObject, public DesktopWindowManager {
    Q_OBJECT
public:
    explicit QtDesktopWindowManager(AppMainWindow* window);

    QCoro::Task<> ensureInitialized() override;
    void addListener(DesktopWindowListener* listener) override;
    void removeListener(DesktopWindowListener* listener) override;
    QCoro::Task<> waitUntilReadyToShow(const DesktopWindowOptions& options,
                                       std::function<void()> onReady) override;
    QCoro::Task<> setMinimumSize(QSizeF size) override;
    QCoro::Task<> setPreventClose(bool prevent) override;
    QCoro::Task<> show() override;
    QCoro::Task<> close() override;
    QCoro::Task<QSizeF> getSize() override;
    QCoro::Task<QPointF> getPosition() override;
    QCoro::Task<bool> isMaximized() override;
    QCoro::Task<bool> isMinimized() override;
    QCoro::Task<> maximize() override;
    QCoro::Task<> unmaximize() override;
    QCoro::Task<> restore() override;
    QCoro::Task<> minimize() override;
    QCoro::Task<> startDragging() override;
    QCoro::Task<> startResizing(WindowResizeDirection edge) override;
    QCoro::Task<> setSize(QSizeF size) override;

private:
    AppMainWindow& window();
    template <class F>
    void notify(F f) {
        // Loops over a copy, so a callback may add or remove listeners without disturbing the
        // loop. A listener removed during the round is still called in it and has to live until
        // the round ends.
        const auto listeners = listeners_;
        for (auto* l : listeners) f(l);
    }

    // Becomes null by itself when the window is deleted, so a late call throws instead of using a
    // dangling pointer.
    QPointer<AppMainWindow> window_;
    QList<DesktopWindowListener*> listeners_;
};

}  // namespace zv
