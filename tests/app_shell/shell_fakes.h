/*
 * Stands in for the window system in tests: commands change plain fields or counters, and queries
 * answer from fields the test may set. An armed gate holds initialize, maximize and restore midway
 * until it is opened. The failure flags are read after the gate, so a test can look at the pending
 * state first and then choose the outcome.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "app/windowing/domain/services/window_controller.h"
#include "core/errors/app_errors.h"

namespace zv::test {

// Holds an operation until opened; lets a test look at the state while it runs.
class Gate : public QObject {
    Q_OBJECT
public:
    bool armed = false;
    // Returns at once unless armed; otherwise it suspends until the signal comes.
    QCoro::Task<> pass() {
        if (armed) co_await qCoro(this, &Gate::opened);
    }
    void open() {
        // Disarmed before the signal, so resumed code that passes the gate again is not held a
        // second time. Each further hold needs arming anew.
        armed = false;
        emit opened();
    }

signals:
    void opened();
};

// A controller that records what it was asked and answers from plain fields.
class FakeWindowController : public WindowController {
    Q_OBJECT
public:
    // Belongs to the test and must outlive its use here; null means that nothing is noted.
    std::vector<std::string>* journal = nullptr;
    int initializeCalls = 0;
    int closeCalls = 0;
    int dragCalls = 0;
    int resizeCalls = 0;
    int minimizeCalls = 0;
    std::optional<WindowResizeDirection> lastResizeDirection;
    double lastMinWidth = 0, lastMinHeight = 0;
    bool maximized = false;
    bool minimized = false;
    bool failInitialize = false;
    bool failRestoreOrMaximize = false;
    // Commands such as maximize do not alter this state; the size and position queries read it
    // too.
    AppWindowState answer =
        AppWindowState{}.copyWith(true, {}, {}, {}, {}, {}, QSizeF(1188, 720), QPointF(10, 20));
    Gate gate;

    void fire(const AppWindowEvent& e) { emit events(e); }
    void note(const std::string& s) {
        if (journal) journal->push_back(s);
    }

    QCoro::Task<AppWindowState> initialize() override {
        // Counted before the gate, so a held call is already visible.
        ++initializeCalls;
        co_await gate.pass();
        if (failInitialize) throw StateError(QStringLiteral("no window"));
        co_return answer;
    }
    QCoro::Task<bool> isMaximized() override { co_return maximized; }
    QCoro::Task<bool> isMinimized() override { co_return minimized; }
    QCoro::Task<> minimize() override {
        ++minimizeCalls;
        minimized = true;
        co_return;
    }
    QCoro::Task<> maximize() override {
        co_await gate.pass();
        // Thrown before the flag changes, so a refused call leaves the state as it was.
        if (failRestoreOrMaximize) throw StateError(QStringLiteral("refused"));
        maximized = true;
    }
    QCoro::Task<> restore() override {
        co_await gate.pass();
        if (failRestoreOrMaximize) throw StateError(QStringLiteral("refused"));
        // Restoring undoes both maximizing and minimizing.
        maximized = false;
        minimized = false;
    }
    QCoro::Task<> close() override {
        ++closeCalls;
        note("controller.close");
        co_return;
    }
    QCoro::Task<bool> startDragging() override {
        ++dragCalls;
        co_return true;
    }
    QCoro::Task<bool> startResize(WindowResizeDirection d, double minWidth, double minHeight) override {
        ++resizeCalls;
        lastResizeDirection = d;
        lastMinWidth = minWidth;
        lastMinHeight = minHeight;
        co_return true;
    }
    QCoro::Task<QSizeF> getCurrentSize() override { co_return answer.size; }
    QCoro::Task<QPointF> getCurrentPosition() override { co_return answer.position; }
    QCoro::Task<> dispose() override { co_return; }
};

}  // namespace zv::test
