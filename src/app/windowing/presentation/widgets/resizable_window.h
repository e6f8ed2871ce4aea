#pragma once

#include <array>
#include <optional>

#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include "app/windowing/domain/entities/window_state.h"

namespace zv {

class ProviderContainer;

// On the embedded window system: the frame around the whole application, with a drag band
// along the top and eight resize handles along its edges and corners.
class ResizableWindow : public QWidget {
    Q_OBJECT
public:
    ResizableWindow(ProviderContainer& container, QWidget* child, int resizeBorder = 4,
                    int dragBandHeight = 50, QWidget* parent = nullptr);

    struct Handle {
        const char* key;
        WindowResizeDirection direction;
        Qt::CursorShape cursor;
    };
    static const std::array<Handle, 8>& handles();

    // The size handles are laid out for: the offered space when bounded, else the screen, else
    // the window state's size, else 1188 x 720.
    static QSizeF effectiveSize(std::optional<QSizeF> offered, QSizeF screen, QSizeF stateSize);
    // A handle's rectangle within a frame of W x H.
    static QRectF handleGeometry(WindowResizeDirection direction, QSizeF size, int border = 4);
    // Whether a drag starting at vertical position y moves the window.
    bool inDragBand(double y) const { return y <= dragBandHeight_; }

    QWidget* child() const { return child_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void layoutHandles();
    void startDrag();

    ProviderContainer& container_;
    QWidget* child_;
    int border_;
    int dragBandHeight_;
    std::array<QWidget*, 8> handleWidgets_{};
};

}  // namespace zv
