/*
 * Wraps one content widget in a margin-free layout and turns the window's move, resize, state and
 * activation events into signals once the base class has handled them. While closing is prevented,
 * a close event is refused and reported instead. The first window built becomes the shared
 * instance until it is destroyed.
 */
#include "app/windowing/data/services/app_main_window.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

namespace zv {

namespace {
AppMainWindow* g_instance = nullptr;
}

AppMainWindow::AppMainWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("app-main-window"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!g_instance) g_instance = this;
}

AppMainWindow::~AppMainWindow() {
    if (g_instance == this) g_instance = nullptr;
}

AppMainWindow* AppMainWindow::instance() { return g_instance; }

void AppMainWindow::setContent(QWidget* content) {
    // Deferred deletion lets the old content finish an event it may be handling; null content
    // leaves the window empty.
    if (content_) content_->deleteLater();
    content_ = content;
    if (content) layout()->addWidget(content);
}

void AppMainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    emit moved();
}

void AppMainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit resized();
}

void AppMainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        const auto old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
        const auto now = windowState();
        // Compared bit by bit, since the flags can combine: going from maximised to maximised plus
        // minimised emits minimizedChanged(true) and no maximizedChanged.
        if ((old & Qt::WindowMinimized) != (now & Qt::WindowMinimized)) {
            emit minimizedChanged(now & Qt::WindowMinimized);
        }
        if ((old & Qt::WindowMaximized) != (now & Qt::WindowMaximized)) {
            emit maximizedChanged(now & Qt::WindowMaximized);
        }
    } else if (event->type() == QEvent::ActivationChange) {
        emit focusChanged(isActiveWindow());
    }
}

void AppMainWindow::closeEvent(QCloseEvent* event) {
    if (preventClose_) {
        event->ignore();
        emit closeRequested();
        return;
    }
    QWidget::closeEvent(event);
}

}  // namespace zv
