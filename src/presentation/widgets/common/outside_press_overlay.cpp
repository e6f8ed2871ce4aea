/*
 * Catches mouse presses over a whole window so that one outside the open box can close it.
 */
#include "presentation/widgets/common/outside_press_overlay.h"

#include <QMouseEvent>
#include <QTimer>

namespace zv {

OutsidePressOverlay::OutsidePressOverlay(QWidget* window, const QString& objectName,
                                         std::function<void()> onOutsidePress)
    : QWidget(window), onOutsidePress_(std::move(onOutsidePress)) {
    setObjectName(objectName);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(window->rect());
}

void OutsidePressOverlay::mousePressEvent(QMouseEvent* e) {
    e->accept();
    // The press is in overlay coordinates and geometry() in those of box's parent, so the two must
    // share an origin, as when box is the overlay's direct child.
    if (box && box->geometry().contains(e->position().toPoint())) return;
    // Closing deletes this overlay: not inside its own event.
    if (onOutsidePress_) QTimer::singleShot(0, this, onOutsidePress_);
}

}  // namespace zv
