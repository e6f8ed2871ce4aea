#pragma once

#include <vector>

#include <QLineF>
#include <QWidget>

#include "features/preview_overlay/domain/entities/grid_type.h"

namespace zv {

// Paints the lines of one grid type over a picture of a given size.
class GridOverlayPainter {
public:
    explicit GridOverlayPainter(GridType gridType) : gridType_(gridType) {}

    GridType gridType() const { return gridType_; }
    // Every line in picture coordinates (origin top-left); the square is its four edges, which
    // may lie outside the picture. None for off.
    std::vector<QLineF> lines(double width, double height) const;
    // White at 0.7, 1.5 wide.
    void paint(QPainter& painter, double width, double height) const;
    bool shouldRepaint(const GridOverlayPainter& previous) const { return previous.gridType_ != gridType_; }

private:
    GridType gridType_;
};

// The grid over the displayed picture: exactly the picture's size, nothing (zero size) for off.
// It never takes a pointer event.
class GridOverlay : public QWidget {
    Q_OBJECT
public:
    GridOverlay(GridType gridType, double width, double height, QWidget* parent = nullptr);

    void setGrid(GridType gridType, double width, double height);
    const GridOverlayPainter& painter() const { return painter_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GridOverlayPainter painter_;
    double width_;
    double height_;
};

}  // namespace zv
