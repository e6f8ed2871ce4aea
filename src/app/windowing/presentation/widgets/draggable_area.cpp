/*
 * Turns a left press into a window drag run by the window state notifier, and passes failures of
 * that asynchronous call to the reporter.
 */
#include "app/windowing/presentation/widgets/draggable_area.h"

#include <QMouseEvent>

#include "app/services/unhandled_failure_reporter.h"
#include "app/windowing/di/providers/windowing_providers.h"

namespace zv {

DraggableArea::DraggableArea(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("window-drag-area"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void DraggableArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The notifier comes in as a parameter, not a capture, so the coroutine doesn't depend on the
    // lambda object.
    auto task = [](WindowStateNotifier& n) -> QCoro::Task<> { co_await n.startDragging(); };
    runReportingFailures(task(container_.read(windowStateNotifierProvider)), QStringLiteral("DraggableArea"));
    // Let what lies behind see the press too.
    event->ignore();
}

}  // namespace zv
