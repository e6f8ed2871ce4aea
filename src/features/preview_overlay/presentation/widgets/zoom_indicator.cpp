/*
 * Paints two layers over the preview: a curved scale bar and a small map of the enlarged picture.
 * Both read the shared zoom state afresh for each query instead of keeping a copy, so geometry,
 * colours and text agree within one paint. The map also pulls its picture from a source callback
 * while painting, and a timer switched by followShowing() keeps those repaints coming. Changes to
 * visibility, zoom state or source must therefore pass through followShowing() as well as
 * update().
 */
#include "features/preview_overlay/presentation/widgets/zoom_indicator.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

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

// Pointer events fall through to what lies beneath, and Qt fills no background before paintEvent,
// so unpainted areas leave the picture visible.
void setUpOverlayLayer(QWidget* widget) {
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setAttribute(Qt::WA_NoSystemBackground);
}

}  // namespace

ZoomIndicator::ZoomIndicator(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), zoom_(container.read(zoomProvider)) {
    setObjectName(QStringLiteral("ZoomIndicator"));
    setUpOverlayLayer(this);
    zoom_.listen(this, [this](const ZoomState& previous, const ZoomState& next) {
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

bool ZoomIndicator::isShowing() const { return visible_ && zoom_.state().isEnabled; }

// Centred horizontally and measured up from the bottom edge: in a 1000 x 600 widget the left is
// (1000 - 250) / 2 = 375 and the top is 600 - 16 - 70 = 514.
QRectF ZoomIndicator::barRect() const {
    return {(width() - ArcGeometry::kWidth) / 2, height() - kBottomGap - ArcGeometry::kHeight,
            ArcGeometry::kWidth, ArcGeometry::kHeight};
}

QRectF ZoomIndicator::markerRect() const {
    const double t = ArcGeometry::positionForScale(zoom_.state().scale);
    return {ArcGeometry::markerPosition(t),
            QSizeF(ArcGeometry::kMarkerDiameter, ArcGeometry::kMarkerDiameter)};
}

QColor ZoomIndicator::markerColor() const {
    return isZoomAtLimit(zoom_.state().scale) ? kZoomLimitRed : accent_;
}

QString ZoomIndicator::markerText() const { return zoomMarkerText(zoom_.state().scale); }

// A dot exactly at the current position counts as reached; those beyond it keep the accent colour
// at 30 % opacity.
std::vector<QColor> ZoomIndicator::dotColors() const {
    const double t = ArcGeometry::positionForScale(zoom_.state().scale);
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
    // From here on the painter works in bar coordinates, which markerRect() and the arc points
    // already use.
    p.translate(bar.topLeft());

    const std::vector<QColor> colours = dotColors();
    p.setPen(Qt::NoPen);
    for (int i = 0; i < ArcGeometry::kDotCount; ++i) {
        p.setBrush(colours[static_cast<std::size_t>(i)]);
        p.drawEllipse(ArcGeometry::pointAt(ArcGeometry::dotPosition(i)), ArcGeometry::kDotRadius,
                      ArcGeometry::kDotRadius);
    }

    // The end labels sit on light pills just under the arc's ends: in the theme's primary colour
    // they read over any picture.
    const QFont labelFont = AppTheme::contentStyle.font();
    p.setFont(labelFont);
    const QColor labelColor = primary_.isValid() ? primary_ : AppTheme::contentStyle.color;
    const QFontMetricsF metrics(labelFont);
    const auto drawLabel = [&](const QString& text, bool atLeft) {
        // The text is centred, so the padding comes to 5 px at each side and 1 px above and below.
        // The right pill ends at the bar's edge: one 40 px wide starts at 250 - 40 = 210.
        const QSizeF size(metrics.horizontalAdvance(text) + 10, metrics.height() + 2);
        const double left = atLeft ? 0 : ArcGeometry::kWidth - size.width();
        const QRectF pill(QPointF(left, ArcGeometry::kHeight - ArcGeometry::kBaseline + 3), size);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(Qt::white, 0.85));
        p.drawRoundedRect(pill, size.height() / 2, size.height() / 2);
        p.setPen(labelColor);
        p.drawText(pill, Qt::AlignCenter, text);
    };
    drawLabel(QStringLiteral("1x"), true);
    drawLabel(QStringLiteral("10x"), false);

    const QRectF marker = markerRect();
    // A soft white glow under the marker, 2 px lower.
    for (int i = 4; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        // Four ellipses, each 1 px smaller than the last, build the fade: the outermost ring gets
        // one coat of 0.075, while the centre gets all four, about 1 - 0.925^4 = 0.27 in total.
        p.setBrush(withOpacity(Qt::white, 0.3 / 4));
        p.drawEllipse(marker.translated(0, 2).adjusted(-i, -i, i, i));
    }
    p.setBrush(markerColor());
    p.setPen(QPen(Qt::white, 2));
    // The 2 px pen is centred on the outline, so insetting by 1 px keeps the ring inside the
    // marker's rectangle.
    p.drawEllipse(marker.adjusted(1, 1, -1, -1));
    p.setFont(AppTheme::contentWhite.font());
    p.setPen(Qt::white);
    p.drawText(marker, Qt::AlignCenter, markerText());
}

FocusIndicator::FocusIndicator(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), zoom_(container.read(zoomProvider)), refresh_(new QTimer(this)) {
    setObjectName(QStringLiteral("FocusIndicator"));
    setUpOverlayLayer(this);
    refresh_->setInterval(kThumbnailRefreshMs);
    connect(refresh_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // No state change is filtered out here, since pan offset and viewport size shape the map too.
    zoom_.listen(this, [this](const auto&, const auto&) {
        followShowing();
        update();
    });
    bindTheme(this, [this](const ThemeColors& colors) {
        accent_ = colors.accentColor;
        update();
    });
}

void FocusIndicator::setIndicatorVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    followShowing();
    update();
}

void FocusIndicator::setThumbnailSource(ThumbnailSource source) {
    source_ = std::move(source);
    followShowing();
    update();
}

// Starts the timer only when it is idle, because QTimer::start() restarts a running interval: zoom
// changes arriving faster than every 200 ms would otherwise keep putting off the timeout. Without
// a source there is nothing to refresh.
void FocusIndicator::followShowing() {
    const bool refreshing = isShowing() && source_;
    if (refreshing && !refresh_->isActive()) refresh_->start();
    if (!refreshing) refresh_->stop();
}

// The order of the tests matters: viewportSize must be known to hold a value before it is
// dereferenced for the geometry, which may itself have no result.
bool FocusIndicator::isShowing() const {
    const ZoomState& state = zoom_.state();
    // At 1x the whole picture is in view: a map of it would only cover it.
    return visible_ && state.isEnabled && state.scale > ZoomState::kMinScale && state.viewportSize &&
           focusNavigatorGeometry(*state.viewportSize, state.scale, state.panOffset,
                                  focusNavigatorWidth(width()))
               .has_value();
}

// Both optionals are dereferenced unchecked because isShowing() has just tested them with the same
// arguments. A 240 x 135 map in a 1000 x 600 widget starts at (744, 449).
QRectF FocusIndicator::frameRect() const {
    if (!isShowing()) return {};
    const ZoomState& state = zoom_.state();
    const auto geometry = focusNavigatorGeometry(*state.viewportSize, state.scale, state.panOffset,
                                                 focusNavigatorWidth(width()));
    const QSizeF size = geometry->size;
    return {width() - kEdgeGap - size.width(), height() - kEdgeGap - size.height(), size.width(),
            size.height()};
}

QRectF FocusIndicator::visibleRect() const {
    if (!isShowing()) return {};
    const ZoomState& state = zoom_.state();
    return focusNavigatorGeometry(*state.viewportSize, state.scale, state.panOffset,
                                  focusNavigatorWidth(width()))
        ->visible;
}

// Asks the source at each paint but avoids the costly smooth scaling while the image's cache key
// and the target size stay the same. A missing source or null picture clears both image and key.
void FocusIndicator::takeThumbnail(const QSize& size) {
    const QImage picture = source_ ? source_() : QImage();
    if (picture.isNull()) {
        thumbnail_ = QImage();
        thumbnailKey_ = 0;
        return;
    }
    // Scaled again only for a new picture or size.
    if (picture.cacheKey() == thumbnailKey_ && thumbnail_.size() == size) return;
    thumbnail_ = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    thumbnailKey_ = picture.cacheKey();
}

void FocusIndicator::paintEvent(QPaintEvent*) {
    if (!isShowing()) return;
    QPainter p(this);
    const QRectF frame = frameRect();
    p.fillRect(frame, withOpacity(kNavigatorFrame, 0.8));
    takeThumbnail(frame.size().toSize());
    if (!thumbnail_.isNull()) p.drawImage(frame.topLeft(), thumbnail_);
    const QRectF visible = visibleRect().translated(frame.topLeft());
    // What lies outside the view is dimmed, so the view's part stands out at a glance.
    QPainterPath outside;
    // With the odd-even rule the visible rectangle, lying inside the frame, is enclosed twice and
    // becomes a hole, so only the surroundings are dimmed.
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(frame);
    outside.addRect(visible);
    p.fillPath(outside, withOpacity(Qt::black, 0.45));
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withOpacity(Qt::white, 0.7), 1));
    // Half a pixel inwards puts the whole 1 px line inside the frame instead of straddling its
    // edge.
    p.drawRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(QPen(accent_, 2));
    p.drawRect(visible.adjusted(1, 1, -1, -1));
}

}  // namespace zv
