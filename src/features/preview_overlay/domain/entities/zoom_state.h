#pragma once

#include <optional>

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace zv {

// Digital zoom of the main local preview, as the viewport reports it.
struct ZoomState {
    static constexpr double kMinScale = 1.0;
    static constexpr double kMaxScale = 10.0;

    bool isEnabled = false;
    double scale = 1.0;
    // Viewport pixels.
    QPointF panOffset{0, 0};
    // The displayed picture's size; none until the viewport first reports it.
    std::optional<QSizeF> viewportSize{};

    double minScale() const { return kMinScale; }
    double maxScale() const { return kMaxScale; }
    // scale x 100, to the nearest integer.
    int zoomPercentage() const;

    friend bool operator==(const ZoomState&, const ZoomState&) = default;
};

// The curved zoom bar: a 250 x 70 area with an arc from (20, 55) over (125, 25) to (230, 55).
struct ArcGeometry {
    static constexpr double kWidth = 250;
    static constexpr double kHeight = 70;
    static constexpr double kInset = 20;
    static constexpr double kArcHeight = 30;
    static constexpr double kBaseline = 15;
    static constexpr double kMarkerDiameter = 45;
    static constexpr int kDotCount = 27;
    static constexpr double kDotRadius = 1.5;

    // t in [0, 1].
    static QPointF pointAt(double t);
    // The top-left corner of the marker centred on pointAt(t).
    static QPointF markerPosition(double t);
    // clamp((scale - 1) / 9, 0, 1).
    static double positionForScale(double scale);
    // i / 26 for i = 0 ... 26.
    static double dotPosition(int index);
};

// "4x" for a whole scale, otherwise one decimal: "2.5x", "3.0x" for 2.96.
QString zoomMarkerText(double scale);
// At 1 or 10 (or beyond) the marker turns red.
bool isZoomAtLimit(double scale);

// The navigator's frame and the visible part inside it, in navigator coordinates.
struct FocusNavigatorGeometry {
    static constexpr double kWidth = 240;

    QSizeF size;
    QRectF visible;
};
// None while a viewport side is not positive: there is nothing to map. width: the navigator's.
std::optional<FocusNavigatorGeometry> focusNavigatorGeometry(const QSizeF& viewport, double scale,
                                                             const QPointF& panOffset,
                                                             double width = FocusNavigatorGeometry::kWidth);
// The navigator's width in a viewport of this width: 240, narrower where the viewport leaves less
// room beside the centred zoom bar (gap to the bar, then the 16 px edge gap), but never below 96.
double focusNavigatorWidth(double viewportWidth);

}  // namespace zv
