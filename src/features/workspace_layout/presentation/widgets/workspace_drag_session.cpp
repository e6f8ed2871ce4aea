/*
 * Runs a drag by filtering the whole application's events. Mouse moves shift the feedback widget
 * and become enter, move and leave calls on the drop target under the pointer; a release ends in a
 * drop or a cancel, while Escape or losing the application's focus cancels. finished_ lets the
 * drag end only once.
 */
#include "features/workspace_layout/presentation/widgets/workspace_drag_session.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "features/workspace_layout/presentation/widgets/workspace_drop_target.h"

namespace zv {

namespace {
WorkspaceDragSession* g_active = nullptr;

// WorkspaceDropTarget is mixed in beside QWidget, as in WorkspaceDropSlot, so finding it takes a
// runtime cast, which gives null for other widgets.
WorkspaceDropTarget* asTarget(QWidget* w) { return dynamic_cast<WorkspaceDropTarget*>(w); }
}  // namespace

WorkspaceDragSession::WorkspaceDragSession(std::shared_ptr<WorkspaceDragNotifier> drag,
                                           WorkspacePanelId panel, QWidget* window, QWidget* feedback,
                                           QPoint hotSpot, QPoint globalPos)
    : QObject(window),
      drag_(std::move(drag)),
      panel_(panel),
      window_(window),
      feedback_(feedback),
      hotSpot_(hotSpot) {
    g_active = this;
    if (feedback_) {
        feedback_->setParent(window);
        // Without this, childAt would find the card under the pointer instead of the slot beneath
        // it.
        feedback_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // With the pointer at (300, 200) in the window and a hot spot of (40, 10), the card lands
        // at (260, 190).
        feedback_->move(window->mapFromGlobal(globalPos) - hotSpot_);
        feedback_->show();
        feedback_->raise();
    }
    qApp->installEventFilter(this);
}

WorkspaceDragSession::~WorkspaceDragSession() {
    qApp->removeEventFilter(this);
    // A newer session may have taken the pointer already, so only its own entry is cleared.
    if (g_active == this) g_active = nullptr;
    delete feedback_.data();
}

WorkspaceDragSession* WorkspaceDragSession::active() { return g_active; }

QWidget* WorkspaceDragSession::targetWidgetAt(QPoint globalPos) const {
    if (!window_) return nullptr;
    // childAt returns the innermost child, so the search climbs to the nearest ancestor that is a
    // target.
    for (QWidget* w = window_->childAt(window_->mapFromGlobal(globalPos)); w; w = w->parentWidget()) {
        if (asTarget(w)) return w;
        if (w == window_) break;
    }
    return nullptr;
}

void WorkspaceDragSession::moveTo(QPoint globalPos) {
    if (finished_) return;
    if (feedback_ && window_) {
        feedback_->move(window_->mapFromGlobal(globalPos) - hotSpot_);
        feedback_->raise();
    }
    QWidget* found = targetWidgetAt(globalPos);
    if (found != current_) {
        if (auto* old = current_ ? asTarget(current_) : nullptr) old->panelLeft(panel_);
        current_ = found;
        if (auto* t = found ? asTarget(found) : nullptr; t && t->canAcceptPanel(panel_))
            t->panelEntered(panel_);
    } else if (auto* t = found ? asTarget(found) : nullptr; t && t->canAcceptPanel(panel_)) {
        t->panelMoved(panel_);
    }
}

void WorkspaceDragSession::release(QPoint globalPos) {
    if (finished_) return;
    // Catches up with the release point before the drop, and must precede setting finished_, which
    // turns moveTo into a no-op.
    moveTo(globalPos);
    finished_ = true;
    auto* t = current_ ? asTarget(current_) : nullptr;
    if (t && t->canAcceptPanel(panel_)) {
        t->panelDropped(panel_);
    } else {
        drag_->cancel();
    }
    finish();
}

void WorkspaceDragSession::abort() {
    if (finished_) return;
    finished_ = true;
    drag_->cancel();
    finish();
}

void WorkspaceDragSession::finish() {
    // deleteLater destroys the session only later, as this may run inside its own eventFilter; the
    // filter goes now so that no further input is swallowed meanwhile.
    qApp->removeEventFilter(this);
    if (g_active == this) g_active = nullptr;
    if (feedback_) feedback_->hide();
    deleteLater();
}

bool WorkspaceDragSession::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseMove: {
            moveTo(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            release(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                abort();
                return true;
            }
            break;
        case QEvent::ApplicationDeactivate:
            abort();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace zv
