#pragma once

#include <functional>

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace zv {

// The floating window of the picture-in-picture host: a view in a small panel that is dragged
// anywhere inside the application window and resized from its edges.
class PictureInPictureWindow : public QWidget {
    Q_OBJECT
public:
    // Runs the window's close callback.
    ~PictureInPictureWindow() override;

    QWidget* view() const { return view_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class PictureInPictureHost;
    PictureInPictureWindow(QWidget* area, QWidget* view, std::function<void()> onClosed);
    Qt::Edges edgesAt(QPoint local) const;

    QWidget* view_;
    std::function<void()> onClosed_;
    QColor background_;
    QColor border_;
    Qt::Edges dragEdges_;
    bool dragging_ = false;
    bool placedByUser_ = false;
    QPoint pressGlobal_;
    QRect pressGeometry_;
};

// The in-window picture-in-picture host of the root view: one floating window above everything
// else in its area (every route included). The embedded window system has one native window, so
// this is a panel inside it rather than a window of its own.
class PictureInPictureHost : public QObject {
    Q_OBJECT
public:
    static constexpr QSize startSize{550, 175};
    static constexpr QSize minimumSize{500, 150};
    static constexpr QSize maximumSize{800, 250};
    // Distance of the first place from the left and bottom edges.
    static constexpr int startMargin = 16;
    // Width of the band along the window's edges that resizes instead of moving.
    static constexpr int grip = 6;

    explicit PictureInPictureHost(QWidget* area);
    ~PictureInPictureHost() override;

    // The host of the nearest ancestor that has one; none otherwise.
    static PictureInPictureHost* of(const QWidget* widget);

    // Shows view (taking it) in a floating window in the bottom-left corner, replacing the window
    // shown before. onClosed runs when the window is deleted, which happens on a later turn of the
    // event loop after it has been removed or replaced.
    PictureInPictureWindow* show(QWidget* view, std::function<void()> onClosed = {});
    // Takes the current window away; nothing happens without one.
    void remove();
    PictureInPictureWindow* window() const { return window_; }
    QWidget* area() const { return area_; }

    // Where a window starts in an area of that size: bottom-left, startMargin from both edges.
    static QRect startGeometry(QSize area);
    // The rectangle a move or a resize from `edges` may give, wanted being where the pointer would
    // take the window: sizes within the limits, the window inside the area.
    static QRect constrained(QRect wanted, Qt::Edges edges, QSize area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> area_;
    QPointer<PictureInPictureWindow> window_;
};

}  // namespace zv
