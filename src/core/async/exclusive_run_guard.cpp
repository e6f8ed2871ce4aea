#include "core/async/exclusive_run_guard.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include "core/errors/app_errors.h"

namespace zv {

ExclusiveRunGuard::ExclusiveRunGuard(QString name)
    : name_(std::make_shared<const QString>(std::move(name))) {}

ExclusiveRunGuard::~ExclusiveRunGuard() {
    *alive_ = false;
    // Resumed from the event loop, not inside this destructor: each fails at once and its caller
    // sees the failure; nothing stays suspended on a guard that is gone.
    for (Turn& turn : waiting_) {
        *turn.refused = true;
        const std::coroutine_handle<> waiter = turn.waiter;
        if (QCoreApplication::instance() == nullptr ||
            !QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection)) {
            waiter.resume();
        }
    }
    waiting_.clear();
}

void ExclusiveRunGuard::throwDisposed(const QString& name) {
    throw StateError(QStringLiteral("The %1 guard was disposed before the action ran.").arg(name));
}

void ExclusiveRunGuard::enqueue(std::coroutine_handle<> waiter, std::shared_ptr<bool> refused) {
    waiting_.push_back(Turn{waiter, std::move(refused)});
    if (!busy_ && waiting_.size() == 1) resumeNextLater();
}

void ExclusiveRunGuard::resumeNextLater() {
    // Reserve the guard now so a later queuing call cannot overtake the one being resumed.
    busy_ = true;
    QTimer::singleShot(0, [this, alive = alive_] {
        if (!*alive) return;
        if (waiting_.empty()) {
            busy_ = false;
            return;
        }
        const auto next = waiting_.front().waiter;
        waiting_.pop_front();
        next.resume();
    });
}

ExclusiveRunOwnership ExclusiveRunGuard::beginRun() {
    activeRun_ = std::make_shared<const int>(0);
    return ExclusiveRunOwnership(this, activeRun_);
}

void ExclusiveRunGuard::endRun(const ExclusiveRunOwnership& token) {
    if (activeRun_ == token.run_) activeRun_.reset();
    busy_ = false;
    if (!waiting_.empty()) resumeNextLater();
}

void ExclusiveRunGuard::assertOwnership(const ExclusiveRunOwnership& ownership) const {
    if (ownership.guard() != this || !activeRun_ || activeRun_ != ownership.run_) {
        QString text = *name_ + QStringLiteral(" ownership is not active.");
        if (!text.isEmpty()) text[0] = text[0].toUpper();
        throw StateError(text);
    }
}

}  // namespace zv
