/*
 * Maps a zoom scale and pan to what the overlay draws: the marker's place and text on the arc, and
 * the rectangle of the visible part in the navigator. All functions are pure; the scale becomes a
 * position t from 0 to 1, which pointAt() turns into a point.
 */
#include "features/preview_overlay/domain/entities/zoom_state.h"

#include <algorithm>
#include <cmath>

namespace zv {

namespace {}

// Rounded before the cast, because 1.15 * 100 is slightly below 115 in binary and would be cut to
// 114.
int ZoomState::zoomPercentage() const { return static_cast<int>(std::lround(scale * 100)); }

QPointF ArcGeometry::pointAt(double t) {
    const double x = kInset + (kWidth - 2 * kInset) * t;
    // A parabola that is 0 at both ends and 1 in the middle, subtracted because y grows downwards.
    // For t = 0.25 the factor is 0.75, so y = 55 - 22.5 = 32.5.
    const double y = (kHeight - kBaseline) - kArcHeight * (1 - 4 * (t - 0.5) * (t - 0.5));
    return {x, y};
}

QPointF ArcGeometry::markerPosition(double t) {
    return pointAt(t) - QPointF(kMarkerDiameter / 2, kMarkerDiameter / 2);
}

double ArcGeometry::positionForScale(double scale) {
    return std::clamp((scale - ZoomState::kMinScale) / (ZoomState::kMaxScale - ZoomState::kMinScale), 0.0,
                      1.0);
}

double ArcGeometry::dotPosition(int index) { return static_cast<double>(index) / (kDotCount - 1); }

QString zoomMarkerText(double scale) {
    if (scale == std::floor(scale)) return QString::number(static_cast<long long>(scale)) + QLatin1Char('x');
    return QString::number(scale, 'f', 1) + QLatin1Char('x');
}

bool isZoomAtLimit(double scale) { return scale <= ZoomState::kMinScale || scale >= ZoomState::kMaxScale; }

std::optional<FocusNavigatorGeometry> focusNavigatorGeometry(const QSizeF& viewport, double scale,
                                                             const QPointF& panOffset, double width) {
    const double vw = viewport.width();
    const double vh = viewport.height();
    // Written as negated comparisons so that NaN is turned away together with zero and negative
    // values, before the divisions below.
    if (!(vw > 0) || !(vh > 0) || !(scale > 0) || !(width > 0)) return std::nullopt;
    const double w = width;
    const double h = width / (vw / vh);
    const double visibleW = w / scale;
    const double visibleH = h / scale;
    // How far the picture can move inside the viewport; the pan's share of it places the rectangle.
    const auto fraction = [scale](double pan, double side) {
        // Panning left is negative and moves the rectangle right. With side 1000, scale 2 and pan
        // -400, movable is 500 and the share 200 / 500 = 0.4; in a 240 wide frame left is 0.4 *
        // 120 = 48. At scale 1 movable is 0, hence the guard.
        const double movable = side - side / scale;
        return movable > 0 ? std::clamp((-pan / scale) / movable, 0.0, 1.0) : 0.0;
    };
    const double left = fraction(panOffset.x(), vw) * (w - visibleW);
    const double top = fraction(panOffset.y(), vh) * (h - visibleH);
    return FocusNavigatorGeometry{QSizeF(w, h), QRectF(left, top, visibleW, visibleH)};
}

double focusNavigatorWidth(double viewportWidth) {
    constexpr double kEdgeGap = 16;
    constexpr double kGapToBar = 8;
    constexpr double kMinWidth = 96;
    // A 600 wide viewport leaves (600 - 250) / 2 - 24 = 151; one of 800 leaves 251, which is cut
    // to 240.
    const double beside = (viewportWidth - ArcGeometry::kWidth) / 2 - kEdgeGap - kGapToBar;
    return std::clamp(beside, kMinWidth, FocusNavigatorGeometry::kWidth);
}

}  // namespace zv
