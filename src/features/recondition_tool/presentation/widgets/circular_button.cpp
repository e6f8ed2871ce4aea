/*
 * Paints a round button from a CircularButtonConfig and reports left clicks through a callback.
 * setConfig and the enter and leave handlers change config_ or hovering_, then bring what depends
 * on them up to date (retry fade, cursor, accessible text and, for a new configuration, the
 * heartbeat) and ask for a repaint. The animations cause repaints as well: heartbeat_ is read
 * through its current value, while retryFade_ writes retryOpacity_. paintEvent only reads this
 * state.
 */
#include "features/recondition_tool/presentation/widgets/circular_button.h"

#include <algorithm>

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace zv {

namespace {

const QColor kHoverTint(0xB6, 0xCC, 0xD9);

QColor blend(const QColor& from, const QColor& to, double t) {
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    QColor c;
    c.setRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
              mix(from.alphaF(), to.alphaF()));
    return c;
}

QColor withAlpha(const char* hex, double alpha) {
    QColor c(QString::fromLatin1(hex));
    c.setAlphaF(alpha);
    return c;
}

// Moves each colour 22 percent of the way to the hover tint; without hover the colours come back
// unchanged.
CircularButton::DiscColors tinted(CircularButton::DiscColors c, bool hovered) {
    if (!hovered) return c;
    return {blend(c.outerBackground, kHoverTint, 0.22), blend(c.outerBorder, kHoverTint, 0.22),
            blend(c.innerBackground, kHoverTint, 0.22), blend(c.innerBorder, kHoverTint, 0.22)};
}

// The arguments follow the member order of DiscColors: outer background, outer border, inner
// background, inner border.
CircularButton::DiscColors hex(const char* a, const char* b, const char* c, const char* d) {
    return {QColor(QString::fromLatin1(a)), QColor(QString::fromLatin1(b)), QColor(QString::fromLatin1(c)),
            QColor(QString::fromLatin1(d))};
}

}  // namespace

CircularButton::CircularButton(CircularButtonConfig config, std::function<void()> onPressed, QWidget* parent)
    : QAbstractButton(parent), config_(std::move(config)), onPressed_(std::move(onPressed)) {
    setObjectName(QStringLiteral("reconditionCircularButton"));
    setFixedSize(kFullSide, kFullSide);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    heartbeat_.setStartValue(0.0);
    heartbeat_.setEndValue(1.0);
    heartbeat_.setDuration(kHeartbeatMs);
    // -1 loops without end, so the beat goes on until followState stops it.
    heartbeat_.setLoopCount(-1);
    connect(&heartbeat_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    retryFade_.setDuration(kRetryFadeMs);
    connect(&retryFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        retryOpacity_ = v.toDouble();
        update();
    });
    // There is no previous state yet, so a button created in the reconnection state starts beating
    // at once.
    followState(std::nullopt);
    refreshCursorAndName();
}

void CircularButton::setSide(int side) {
    // The lower bound of 1 keeps fitScale() above zero, since a painter scaled by zero could draw
    // nothing.
    side = std::clamp(side, 1, kFullSide);
    if (side == width()) return;
    setFixedSize(side, side);
    update();
}

void CircularButton::setConfig(const CircularButtonConfig& config) {
    if (config == config_) return;
    // Saved before config_ is overwritten, because followState needs both the old and the new
    // state.
    const CircularButtonState previous = config_.state;
    config_ = config;
    followState(previous);
    fadeRetryOverlay();
    refreshCursorAndName();
    update();
}

void CircularButton::followState(std::optional<CircularButtonState> previous) {
    const bool reconnecting = config_.state == CircularButtonState::detectingReconnection;
    // Starts on entering the state, or if the animation is not running for some other reason. A
    // change of label within the state leaves the current beat alone.
    if (reconnecting && (!previous || *previous != config_.state || !isHeartbeatRunning())) {
        heartbeat_.start();
    } else if (!reconnecting && heartbeat_.state() != QAbstractAnimation::Stopped) {
        heartbeat_.stop();
        // Rewinds, so that the animation's current value is back at 0 while it rests.
        heartbeat_.setCurrentTime(0);
    }
}

void CircularButton::fadeRetryOverlay() {
    const double target =
        isHoveredActive() && config_.waitingAction == CircularButtonWaitingAction::retry ? 0.28 : 0.0;
    // qFuzzyCompare is a relative test that fails near zero, hence the 1.0 added to both sides.
    // While a fade is running the check does not return early, as the current opacity may match
    // the new target only in passing.
    if (qFuzzyCompare(1.0 + target, 1.0 + retryOpacity_) && retryFade_.state() != QAbstractAnimation::Running)
        return;
    retryFade_.stop();
    // Starts from the opacity on screen, so turning round halfway causes no jump: leaving at 0.14
    // fades from 0.14 to 0.
    retryFade_.setStartValue(retryOpacity_);
    retryFade_.setEndValue(target);
    retryFade_.start();
}

// Depends on both config_ and hovering_, so it has to run after a change to either.
void CircularButton::refreshCursorAndName() {
    setCursor(config_.isActive() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The text is the state's label; what the pointer's hover shows is the accessible name.
    setText(config_.label);
    setAccessibleName(shownLabel());
    setAccessibleDescription(shownTip().value_or(QString()));
}

// Piecewise linear, with t running from 0 to 1 over one period. It peaks at 0.25 and 0.75, that is
// at 450 and 1350 ms of 1800; t = 0.125 gives 0.5.
double CircularButton::heartbeatCurve(double t) {
    if (t < 0.25) return t / 0.25;
    if (t < 0.5) return 1 - (t - 0.25) / 0.25;
    if (t < 0.62) return 0;
    if (t < 0.75) return (t - 0.62) / 0.13;
    if (t < 0.88) return 1 - (t - 0.75) / 0.13;
    return 0;
}

double CircularButton::heartbeatValue() const {
    if (config_.state != CircularButtonState::detectingReconnection) return 0;
    return heartbeatCurve(heartbeat_.currentValue().toDouble());
}

// Reconnection is not an active state, so the beat and hover factors never multiply. The largest
// scale is 1.06, which makes the 320 disc 339.2 wide and keeps it inside the 356 side.
double CircularButton::discScale() const {
    const double beat =
        config_.state == CircularButtonState::detectingReconnection ? 1 + 0.06 * heartbeatValue() : 1;
    return beat * (isHoveredActive() ? 1.05 : 1.0);
}

int CircularButton::labelPixelSize() const {
    // Hover is tested first because the short "Continue" replaces the long remove-device text,
    // which needs 32 when it is not hovered.
    if (isHoveredActive()) return 40;
    if (config_.waitingAction == CircularButtonWaitingAction::removeDevice ||
        config_.state == CircularButtonState::detectingReconnection) {
        return 32;
    }
    return 36;
}

QColor CircularButton::labelColor() const {
    switch (config_.state) {
        case CircularButtonState::detectingReconnection:
            return blend(QColor(0x7B, 0x4F, 0x00), QColor(0x4E, 0x2E, 0x00), heartbeatValue());
        case CircularButtonState::deviceNotFound:
            return QColor(0x88, 0x88, 0x88);
        default:
            return QColor(0x23, 0x32, 0x3D);
    }
}

// Static and free of widget state, so the colours follow from the arguments alone. hoveredActive
// matters in the ready and waiting states, beat in reconnection.
CircularButton::DiscColors CircularButton::discColors(const CircularButtonConfig& config, bool hoveredActive,
                                                      double beat) {
    switch (config.state) {
        case CircularButtonState::deviceNotFound:
            return hex("#E0E0E0", "#CCCCCC", "#F5F5F5", "#E0E0E0");
        case CircularButtonState::ready:
            return tinted(hex("#B6CCD9", "#8BA3B8", "#E8F0F7", "#D1E0E8"), hoveredActive);
        case CircularButtonState::updating:
            return hex("#C5C0E8", "#7B6FBF", "#EDEBF8", "#D5D0EE");
        case CircularButtonState::detectingReconnection:
            return {blend(QColor(0xFF, 0xB7, 0x4D), QColor(0xFF, 0x8C, 0x00), beat),
                    blend(QColor(0xFF, 0x98, 0x00), QColor(0xE6, 0x51, 0x00), beat),
                    blend(QColor(0xFF, 0xF3, 0xE0), QColor(0xFF, 0xE0, 0xB2), beat),
                    blend(withAlpha("#FF9800", 0.4), withAlpha("#E65100", 0.7), beat)};
        case CircularButtonState::waiting:
            // Waiting has several looks, chosen by the waiting action after the switch.
            break;
    }
    if (config.waitingAction == CircularButtonWaitingAction::retry) {
        return tinted(hex("#FFE082", "#FFA000", "#FFF8E1", "#FFECB3"), hoveredActive);
    }
    if (config.waitingAction == CircularButtonWaitingAction::removeDevice) {
        return tinted(hex("#FFCC80", "#F57C00", "#FFF3E0", "#FFE0B2"), hoveredActive);
    }
    // Reached for continueUpdate and also for a waiting button without an action.
    return tinted(hex("#B2DFDB", "#00897B", "#E0F2F1", "#C8E6E3"), hoveredActive);
}

void CircularButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is drawn at the full side; a smaller button scales it down as a whole.
    p.scale(fitScale(), fitScale());
    const QPointF centre(kFullSide / 2.0, kFullSide / 2.0);
    const DiscColors colors = currentDiscColors();

    p.save();
    // Moves the origin to the centre before scaling, so the disc grows evenly in all directions
    // and the shapes below can use coordinates around 0.
    p.translate(centre);
    p.scale(discScale(), discScale());
    const auto disc = [&p](double diameter, const QColor& fill, const QColor& outline, double width) {
        p.setBrush(fill);
        p.setPen(width > 0 ? QPen(outline, width) : Qt::NoPen);
        // A pen is centred on its path. With diameter 320 and width 4 the ellipse is 316 wide, and
        // the outline reaches exactly 320.
        const double d = diameter - width;  // the outline stays inside the disc
        p.drawEllipse(QRectF(-d / 2, -d / 2, d, d));
    };
    disc(314, QColor(0, 0, 0, 0x15), Qt::transparent, 0);
    disc(320, colors.outerBackground, colors.outerBorder, 4);
    disc(300, colors.innerBackground, colors.innerBorder, 2);
    if (retryOpacity_ > 0) {
        QColor overlay = kHoverTint;
        overlay.setAlphaF(retryOpacity_);
        disc(320, overlay, Qt::transparent, 0);
    }
    if (config_.state == CircularButtonState::updating && config_.progress > 0) {
        const double d = 290 - 24;
        QPen arc(QColor(0x4C, 0xAF, 0x50), 12);
        arc.setCapStyle(Qt::RoundCap);
        p.setPen(arc);
        p.setBrush(Qt::NoBrush);
        // drawArc counts in sixteenths of a degree, and positive spans run anticlockwise, hence
        // the minus sign. The start of 90 * 16 is twelve o'clock; a progress of 25 gives -1440, a
        // quarter turn.
        const int span = -qRound(config_.progress / 100.0 * 360 * 16);  // clockwise from the top
        p.drawArc(QRectF(-d / 2, -d / 2, d, d), 90 * 16, span);
    }
    // Drops the disc's translation and scale but keeps the fit scale, which was set before the
    // save.
    p.restore();

    // The label and tip are not scaled.
    QFont labelFont = font();
    labelFont.setPixelSize(labelPixelSize());
    labelFont.setWeight(QFont::DemiBold);
    const QString label = shownLabel();
    // A single long word ("Reconnecting...") cannot wrap: it is drawn smaller rather than cut off.
    for (const QString& word : label.split(QLatin1Char(' '))) {
        // The size carries over from word to word and only shrinks, so it ends up fitting the
        // widest one. It stops at 12 pixels even if a word is still wider than 260.
        while (labelFont.pixelSize() > 12 && QFontMetricsF(labelFont).horizontalAdvance(word) > 260) {
            labelFont.setPixelSize(labelFont.pixelSize() - 1);
        }
    }
    const QFontMetricsF labelMetrics(labelFont);
    // Measures the wrapped height. The width and flags must match the drawText call below, or the
    // text would break into other lines than those measured.
    const QRectF labelBox =
        labelMetrics.boundingRect(QRectF(0, 0, 260, 1000), Qt::AlignHCenter | Qt::TextWordWrap, label);
    QFont tipFont = font();
    tipFont.setPixelSize(isHoveredActive() ? 17 : 16);
    tipFont.setWeight(QFont::Light);
    const std::optional<QString> tip = shownTip();
    QRectF tipBox;
    if (tip) {
        tipBox = QFontMetricsF(tipFont).boundingRect(QRectF(0, 0, 260, 1000),
                                                     Qt::AlignHCenter | Qt::TextWordWrap, *tip);
    }
    const double total = labelBox.height() + (tip ? 8 + tipBox.height() : 0);
    // Centres label and tip as one block. With a label 48 high and a tip 20 high, the total is 76
    // and the block starts at 178 - 38 = 140.
    double top = centre.y() - total / 2;
    p.setFont(labelFont);
    p.setPen(labelColor());
    p.drawText(QRectF(centre.x() - 130, top, 260, labelBox.height()), Qt::AlignHCenter | Qt::TextWordWrap,
               label);
    if (tip) {
        top += labelBox.height() + 8;
        p.setFont(tipFont);
        p.setPen(QColor(0x37, 0x46, 0x6E));
        p.drawText(QRectF(centre.x() - 130, top, 260, tipBox.height()), Qt::AlignHCenter | Qt::TextWordWrap,
                   *tip);
    }
}

void CircularButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // Hover is recorded only if the button is active on entry. It may stay set when the state
    // later becomes inactive, which is why users of hovering_ also check isActive().
    if (!config_.isActive()) return;
    hovering_ = true;
    fadeRetryOverlay();
    refreshCursorAndName();
    update();
}

void CircularButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovering_ = false;
    fadeRetryOverlay();
    refreshCursorAndName();
    update();
}

// The base handler is not called, so mouse presses reach the owner through onPressed_ and not
// through the clicked signal.
void CircularButton::mousePressEvent(QMouseEvent* event) {
    pressedInside_ = event->button() == Qt::LeftButton && config_.isActive();
    event->accept();
}

void CircularButton::mouseReleaseEvent(QMouseEvent* event) {
    const bool press =
        pressedInside_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Cleared before the callback runs, so a press counts once and the callback sees no leftover
    // press.
    pressedInside_ = false;
    event->accept();
    // Checks isActive() again, since the configuration can change between press and release; a
    // button that has become inactive ignores the release.
    if (press && config_.isActive() && onPressed_) onPressed_();
}

}  // namespace zv
