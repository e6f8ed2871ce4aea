/*
 * A labelled on/off switch whose value belongs to the owner. A tap does not move the knob: the
 * track's mouse release calls the lambda from SwitchButton, which passes the opposite value to
 * onChanged_. The knob moves once the owner sends a new config through setConfig, and applyLook
 * hands that on to the track's own copy.
 */
#include "presentation/widgets/buttons/switch_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "presentation/theme/theme.h"

namespace zv {

namespace {
const QColor kOffTrack{0x70, 0x7C, 0x8E};
const QColor kOffKnob{0x55, 0x60, 0x69};
}  // namespace

SwitchTrack::SwitchTrack(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("switchTrack"));
    setFixedSize(sizeHint());
}

void SwitchTrack::setConfig(const SwitchButtonConfig& config) {
    config_ = config;
    setCursor(config_.isEnabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void SwitchTrack::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 3, -1, -3);
    const bool on = config_.value;
    QColor track = on ? config_.colors.accentDarkColor : kOffTrack;
    QColor knob = on ? config_.colors.accentColor : kOffKnob;
    if (!config_.isEnabled) {
        // Scales the existing alpha instead of setting it, so a translucent theme colour fades in
        // proportion.
        track.setAlphaF(track.alphaF() * 0.5);
        knob.setAlphaF(knob.alphaF() * 0.5);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(track);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    // At a height of 24 the knob is 22 across and the track 18 high, so the knob stands out by 2
    // above and below.
    const qreal d = height() - 2;
    // With a width of 44 the knob starts at 1 when off and at 44 - 22 - 1 = 21 when on, keeping a
    // margin of 1 on both sides.
    const QRectF knobRect(on ? width() - d - 1 : 1, 1, d, d);
    p.setBrush(knob);
    p.drawEllipse(knobRect);
}

void SwitchTrack::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !config_.isEnabled) return;
    // Releasing outside the track cancels the tap.
    if (rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

SwitchButton::SwitchButton(SwitchButtonConfig config, OnChanged onChanged, const QString& leftLabel,
                           const QString& rightLabel, QWidget* parent)
    : QWidget(parent),
      config_(std::move(config)),
      onChanged_(std::move(onChanged)),
      left_(new QLabel(leftLabel, this)),
      track_(new SwitchTrack(
          [this] {
              // Reads config_ through this at the time of the tap, so it negates the latest value
              // set, not the one from construction.
              if (config_.isEnabled && onChanged_) onChanged_(!config_.value);
          },
          this)),
      right_(new QLabel(rightLabel, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(left_);
    layout->addWidget(track_);
    layout->addWidget(right_);
    applyLook();
}

void SwitchButton::setConfig(SwitchButtonConfig config) {
    config_ = std::move(config);
    applyLook();
}

void SwitchButton::applyLook() {
    const TextStyle style = config_.isEnabled ? AppTheme::contentStyle
                                              : AppTheme::contentStyle.withColor(AppTheme::disabledWhite);
    for (QLabel* label : {left_, right_}) {
        label->setFont(style.font());
        // HexArgb keeps the alpha, which the plain name() would drop.
        label->setStyleSheet(QStringLiteral("color: %1;").arg(style.color.name(QColor::HexArgb)));
    }
    track_->setConfig(config_);
}

}  // namespace zv
