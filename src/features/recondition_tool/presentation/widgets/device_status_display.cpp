/*
 * Shows one line of status text and fades it in when the text or the found flag changes; the
 * constructor and setConfig() both store a config and let apply() copy it to the label.
 */
#include "features/recondition_tool/presentation/widgets/device_status_display.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

namespace zv {

DeviceStatusDisplay::DeviceStatusDisplay(DeviceStatusConfig config, QWidget* parent)
    : QLabel(parent),
      config_(std::move(config)),
      opacity_(new QGraphicsOpacityEffect(this)),
      fade_(new QPropertyAnimation(opacity_, "opacity", this)) {
    setObjectName(QStringLiteral("reconditionDeviceStatus"));
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);  // failure texts come from outside
    setWordWrap(true);
    opacity_->setOpacity(1.0);
    setGraphicsEffect(opacity_);
    fade_->setDuration(kFadeMs);
    fade_->setEasingCurve(QEasingCurve::InOutCubic);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    apply();
}

void DeviceStatusDisplay::setConfig(const DeviceStatusConfig& config) {
    // An equal config ends here, so a render that changes nothing does not restart the fade.
    if (config == config_) return;
    // Worked out before config_ is replaced; afterwards both sides would be equal and no fade
    // would ever start.
    const bool textChanged = config.statusText() != config_.statusText() || config.found != config_.found;
    config_ = config;
    apply();
    if (textChanged && config_.visible) fade_->start();
}

void DeviceStatusDisplay::apply() {
    setVisible(config_.visible);
    setText(config_.statusText());
    setStyleSheet(QStringLiteral("color: %1; font-size: 16px; font-weight: 500; background: transparent;")
                      .arg(config_.found ? QStringLiteral("#4CAF50") : QStringLiteral("#F44336")));
}

}  // namespace zv
