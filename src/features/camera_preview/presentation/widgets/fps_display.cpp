/*
 * Shows the frame rate of a streaming preview whose target is not a Bralix camera, and an empty
 * label otherwise. Preview state changes start or stop a timer, and its ticks copy the latest rate
 * into displayedFps_, so the number moves at the timer's pace, not with every state change.
 */
#include "features/camera_preview/presentation/widgets/fps_display.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#include "core/di/provider_container.h"
#include "features/camera_preview/di/camera_preview_providers.h"
#include "features/camera_preview/presentation/providers/camera_preview_notifier.h"
#include "presentation/theme/theme.h"

namespace zv {

namespace {

bool showsLocalRate(const CameraPreviewState& state) {
    return state.isStreaming && state.target && !std::holds_alternative<BralixPreviewTarget>(*state.target);
}

}  // namespace

FpsDisplay::FpsDisplay(ProviderContainer& container, QWidget* parent, int refreshMs)
    : QWidget(parent), preview_(container.read(cameraPreviewNotifierProvider)), refreshMs_(refreshMs) {
    setObjectName(QStringLiteral("fpsDisplay"));
    setFixedWidth(kWidth);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("fpsDisplayText"));
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label_->setContentsMargins(8, 4, 8, 4);
    label_->setStyleSheet(AppTheme::subheaderStyle.withColor(Qt::white).styleSheet());
    layout->addWidget(label_);

    // The connection ends with this widget.
    preview_.listen(this, [this](const CameraPreviewState&, const CameraPreviewState& next) {
        handlePreviewStateChanged(next);
    });
    // A preview already streaming when the widget is built gets its timer here, without waiting
    // for a state change; the label reads "FPS: 0.0" until a tick finds a rate.
    if (showsLocalRate(preview_.state())) startTimer();
    showRate();
}

FpsDisplay::~FpsDisplay() = default;

bool FpsDisplay::isTimerRunning() const { return timer_ != nullptr && timer_->isActive(); }

QString FpsDisplay::text() const { return label_->text(); }

void FpsDisplay::handlePreviewStateChanged(const CameraPreviewState& next) {
    if (!showsLocalRate(next)) {
        stopTimerAndReset();
    } else {
        startTimer();
    }
    showRate();
}

void FpsDisplay::startTimer() {
    // Called on every state change while streaming. Restarting the timer each time could postpone
    // its tick again and again.
    if (timer_) return;
    timer_ = new QTimer(this);
    timer_->setInterval(refreshMs_);
    connect(timer_, &QTimer::timeout, this, &FpsDisplay::refreshDisplayedFps);
    timer_->start();
}

void FpsDisplay::stopTimerAndReset() {
    delete timer_;
    // startTimer takes a non-null pointer as a running timer, so it must be cleared. Zeroing the
    // rate keeps the old number out of the next stream.
    timer_ = nullptr;
    if (displayedFps_ != 0) displayedFps_ = 0;
}

void FpsDisplay::refreshDisplayedFps() {
    const double latest = preview_.state().latestFps.value_or(0);
    if (latest == displayedFps_) return;
    displayedFps_ = latest;
    showRate();
}

void FpsDisplay::showRate() {
    const QString next = showsLocalRate(preview_.state())
                             ? QStringLiteral("FPS: ") + QString::number(displayedFps_, 'f', 1)
                             : QString();
    // A changed rate can round to the same text: 29.97 and 29.98 both give "FPS: 30.0", and the
    // label is left alone.
    if (label_->text() != next) label_->setText(next);
}

}  // namespace zv
