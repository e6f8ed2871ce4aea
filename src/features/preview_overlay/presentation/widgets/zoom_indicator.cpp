#include "features/preview_overlay/presentation/widgets/zoom_indicator.h"

#include <QPainter>

#include "core/di/provider_container.h"
#include "features/preview_overlay/domain/entities/zoom_state.h"
#include "features/preview_overlay/presentation/providers/zoom_notifier.h"
#include "presentation/theme/theme.h"
#include "presentation/theme/theme_colors.h"
#include "presentation/theme/theme_provider.h"

namespace zv {

namespace {

const QColor kZoomLimitRed{0xE5, 0x39, 0x35};
const QColor kNavigatorFrame{0x70, 0x7C, 0x8E};

void setUpOverlayLayer(QWidget* widget) {
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setAttribute(Qt::WA_NoSystemBackground);
}

}  // namespace

ZoomIndicator::ZoomIndicator(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), zoom_(container.readShared(zoomProvider)) {
    setObjectName(QStringLiteral("ZoomIndicator"));
    setUpOverlayLayer(this);
    zoom_->listen(this, [this](const ZoomState& previous, const ZoomState& next) {
        // The dots change only with the bar position; the marker with the scale.
        if (previous.isEnabled != next.isEnabled || previous.scale != next.scale) update();
    });
    bindTheme(this, [this](const ThemeColors& colors) {
        accent_ = colors.accentColor;
        primary_ = colors.primaryColor;
        update();
    });
}

void ZoomIndicator::setIndicatorVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    update();
}

bool ZoomIndicator::isShowing() const { return visible_ && zoom_->state().isEnabled; }

QRectF ZoomIndicator::barRect() const {
    return {(width() - ArcGeometry::kWidth) / 2, height() - kBottomGap - ArcGeometry::kHeight,
            ArcGeometry::kWidth, ArcGeometry::kHeight};
}

QRectF ZoomIndicator::markerRect() const {
    const double t = ArcGeometry::positionForScale(zoom_->state().scale);
    return {ArcGeometry::markerPosition(t),
            QSizeF(ArcGeometry::kMarkerDiameter, ArcGeometry::kMarkerDiameter)};
}

QColor ZoomIndicator::markerColor() const {
    return isZoomAtLimit(zoom_->state().scale) ? kZoomLimitRed : accent_;
}

QString ZoomIndicator::markerText() const { return zoomMarkerText(zoom_->state().scale); }

std::vector<QColor> ZoomIndicator::dotColors() const {
    const double t = ArcGeometry::positionForScale(zoom_->state().scale);
    std::vector<QColor> colours;
    colours.reserve(ArcGeometry::kDotCount);
    for (int i = 0; i < ArcGeometry::kDotCount; ++i) {
        colours.push_back(ArcGeometry::dotPosition(i) <= t ? accent_ : withOpacity(accent_, 0.3));
    }
    return colours;
}

void ZoomIndicator::paintEvent(QPaintEvent*) {
    if (!isShowing()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = barRect();
    p.translate(bar.topLeft());

    const std::vector<QColor> colours = dotColors();
    p.setPen(Qt::NoPen);
    for (int i = 0; i < ArcGeometry::kDotCount; ++i) {
        p.setBrush(colours[static_cast<std::size_t>(i)]);
        p.drawEllipse(ArcGeometry::pointAt(ArcGeometry::dotPosition(i)), ArcGeometry::kDotRadius,
                      ArcGeometry::kDotRadius);
    }

    QFont labelFont = AppTheme::contentStyle.font();
    p.setFont(labelFont);
    p.setPen(primary_.isValid() ? primary_ : AppTheme::contentStyle.color);
    const QRectF area(0, 0, ArcGeometry::kWidth, ArcGeometry::kHeight);
    p.drawText(area, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("1x"));
    p.drawText(area, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("10x"));

    const QRectF marker = markerRect();
    // A soft white glow under the marker, 2 px lower.
    for (int i = 4; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(Qt::white, 0.3 / 4));
        p.drawEllipse(marker.translated(0, 2).adjusted(-i, -i, i, i));
    }
    p.setBrush(markerColor());
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(marker.adjusted(1, 1, -1, -1));
    p.setFont(AppTheme::contentWhite.font());
    p.setPen(Qt::white);
    p.drawText(marker, Qt::AlignCenter, markerText());
}

FocusIndicator::FocusIndicator(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), zoom_(container.readShared(zoomProvider)) {
    setObjectName(QStringLiteral("FocusIndicator"));
    setUpOverlayLayer(this);
    zoom_->listen(this, [this](const auto&, const auto&) { update(); });
    bindTheme(this, [this](const ThemeColors& colors) {
        accent_ = colors.accentColor;
        update();
    });
}

void FocusIndicator::setIndicatorVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    update();
}

bool FocusIndicator::isShowing() const {
    const ZoomState& state = zoom_->state();
    return visible_ && state.isEnabled && state.viewportSize &&
           focusNavigatorGeometry(*state.viewportSize, state.scale, state.panOffset).has_value();
}

QRectF FocusIndicator::frameRect() const {
    if (!isShowing()) return {};
    const ZoomState& state = zoom_->state();
    const auto geometry = focusNavigatorGeometry(*state.viewportSize, state.scale, state.panOffset);
    const QSizeF size = geometry->size;
    return {width() - kEdgeGap - size.width(), height() - kEdgeGap - size.height(), size.width(),
            size.height()};
}

QRectF FocusIndicator::visibleRect() const {
    if (!isShowing()) return {};
    const ZoomState& state = zoom_->state();
    return focusNavigatorGeometry(*state.viewportSize, state.scale, state.panOffset)->visible;
}

void FocusIndicator::paintEvent(QPaintEvent*) {
    if (!isShowing()) return;
    QPainter p(this);
    const QRectF frame = frameRect();
    p.fillRect(frame, withOpacity(kNavigatorFrame, 0.8));
    p.fillRect(visibleRect().translated(frame.topLeft()), accent_);
}

}  // namespace zv
