#pragma once

#include <memory>

#include <QObject>
#include <QPoint>
#include <QPointer>

#include "features/workspace_layout/presentation/providers/workspace_drag_notifier.h"

class QWidget;

namespace zv {

class WorkspaceDropTarget;

// One panel drag from the moment the pointer pulls a title bar to release: moves the following card,
// finds the drop target under the pointer and ends with a drop on it or a cancel.
class WorkspaceDragSession : public QObject {
    Q_OBJECT
public:
    // feedback is shown in window, held at hotSpot under the pointer; the session owns it.
    WorkspaceDragSession(std::shared_ptr<WorkspaceDragNotifier> drag, WorkspacePanelId panel, QWidget* window,
                         QWidget* feedback, QPoint hotSpot, QPoint globalPos);
    ~WorkspaceDragSession() override;

    // The session running now, if any (at most one drag at a time).
    static WorkspaceDragSession* active();

    void moveTo(QPoint globalPos);
    void release(QPoint globalPos);
    void abort();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* targetWidgetAt(QPoint globalPos) const;
    void finish();

    std::shared_ptr<WorkspaceDragNotifier> drag_;  // shared: the drag state lives while a widget holds it
    WorkspacePanelId panel_;
    QPointer<QWidget> window_;
    QPointer<QWidget> feedback_;
    QPoint hotSpot_;
    QPointer<QWidget> current_;
    bool finished_ = false;
};

}  // namespace zv
