/*
 * Keeps a scrim the size of its host window by watching the host's resize events, and keeps the
 * panel centred in the scrim. It closes nothing by itself: an outside press or a window close is
 * only announced through dismissRequested.
 */
#include "features/file_picker/presentation/widgets/file_picker_overlay.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace zv {

FilePickerOverlay::FilePickerOverlay(QWidget* hostWindow) : QWidget(hostWindow), host_(hostWindow) {
    setObjectName(QStringLiteral("filePickerOverlay"));
    if (host_) {
        setGeometry(host_->rect());
        host_->installEventFilter(this);
    } else {
        setWindowFlag(Qt::Dialog);
        setWindowModality(Qt::ApplicationModal);
    }
}

void FilePickerOverlay::setPanel(QWidget* panel) {
    panel_ = panel;
    panel_->setParent(this);
    panel_->adjustSize();
    // As a window of its own the overlay wraps the panel with 24 pixels on each side.
    if (!host_) resize(panel_->sizeHint() + QSize(48, 48));
    centrePanel();
}

void FilePickerOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, host_ ? 138 : 255));
}

void FilePickerOverlay::mousePressEvent(QMouseEvent* event) {
    // The press is tested by position because one that a panel child ignores travels up to here
    // too, and must not dismiss.
    if (panel_ && !panel_->geometry().contains(event->position().toPoint())) emit dismissRequested();
    event->accept();  // nothing beneath the scrim gets the press
}

void FilePickerOverlay::resizeEvent(QResizeEvent*) { centrePanel(); }

void FilePickerOverlay::closeEvent(QCloseEvent* event) {
    emit dismissRequested();
    QWidget::closeEvent(event);
}

bool FilePickerOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && event->type() == QEvent::Resize) setGeometry(host_->rect());
    return QWidget::eventFilter(watched, event);
}

void FilePickerOverlay::centrePanel() {
    if (!panel_) return;
    // A panel larger than the overlay is cut down to it, so the offsets below never go negative.
    const QSize s = panel_->sizeHint().boundedTo(size());
    panel_->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
}

}  // namespace zv
