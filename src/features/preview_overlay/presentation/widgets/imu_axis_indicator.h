#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

namespace zv {

struct ImuAxisIndicatorConstants {
    static QColor xAxis() { return QColor(255, 0, 0, 204); }
    static QColor yAxis() { return QColor(0, 255, 0, 204); }
    static QColor zAxis() { return QColor(0, 0, 255, 204); }
};

// The fixed legend over the 3D model: the three axes and the roll, pitch and yaw marks. It does
// not depend on the data.
class ImuAxisIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 200;
    // Room around the 200 x 200 drawing for the labels that stand beyond it.
    static constexpr int kLabelRoom = 40;

    explicit ImuAxisIndicator(QWidget* parent = nullptr);

    // Draws the legend into a kSize x kSize area starting at the painter's origin.
    static void paintLegend(QPainter& p);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace zv
