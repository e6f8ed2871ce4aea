/*
 * Shows the recording state as a row: a toggle when idle or recording, an hourglass while loading,
 * and a red timer during a recording. Changes of the recording state, the availability and the
 * capture-tool events all lead to rebuild, which reads the providers again rather than trust the
 * toggle's own position. A press starts or stops through the notifier, and the resulting state
 * comes back the same way.
 */
#include "features/capture_tools/presentation/widgets/recording_button.h"

#include <QHBoxLayout>

#include "core/di/provider_container.h"
#include "features/capture_tools/di/capture_tools_providers.h"
#include "features/capture_tools/presentation/providers/capture_tool_event_notifier.h"
#include "features/capture_tools/presentation/providers/video_recording_notifier.h"
#include "presentation/theme/theme.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"

namespace zv {

RecordingTimer::RecordingTimer(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("recording-timer"));
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    QFont f = font();
    f.setPixelSize(AppTheme::subheaderStyle.size);
    f.setWeight(QFont::Bold);
    setFont(f);
    setStyleSheet(QStringLiteral("color: red; padding: 4px 8px;"));
    hide();
}

// Outside a recording the text is emptied as well as hidden, so no old time is left behind.
void RecordingTimer::apply(const VideoRecordingAsyncState& state) {
    const bool recording = state.value && state.value->recording.isRecording;
    setText(recording ? QStringLiteral("REC ") + state.value->formattedDuration() : QString());
    setVisible(recording);
}

RecordingButton::RecordingButton(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("RecordingButton"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ButtonIconActionOptions options;
    options.iconSize = 50;
    options.isCircular = true;
    options.isBackgroundTransparent = true;
    // Only a sign of waiting, so it stays disabled and has no action.
    options.isDisabled = true;
    hourglass_ = ButtonFactory::createIconActionButton(QStringLiteral("hourglass_empty"), nullptr, options);
    hourglass_->setObjectName(QStringLiteral("recording-button-busy"));
    layout->addWidget(hourglass_);
    gap_ = new QWidget;
    gap_->setFixedWidth(8);
    layout->addWidget(gap_);
    timer_ = new RecordingTimer;
    layout->addWidget(timer_);
    container.read(videoRecordingProvider).listen(this, [this](const auto&, const auto&) { rebuild(); });
    container.read(captureToolAvailabilityProvider).listen(this, [this](const auto&, const auto&) {
        rebuild();
    });
    // A failed start leaves the recording state as it was, but not the pressed toggle.
    container.read(captureToolEventProvider).listen(this, [this](const auto&, const auto&) { rebuild(); });
    rebuild();
}

void RecordingButton::rebuild() {
    const VideoRecordingAsyncState& state = container_.read(videoRecordingProvider).state();
    // Loading has no value, so it counts as not recording, and the timer and its gap hide during a
    // stop.
    const bool recording = state.value && state.value->recording.isRecording;
    const bool allowed = container_.read(captureToolAvailabilityProvider).state().canRecordVideo;
    // Pressing flips the toggle by itself: a new one follows the state instead. The old one may be
    // the sender of this very change, so it goes later.
    const bool keep = toggle_ && !state.isLoading() && toggle_->isSelectedState() == recording &&
                      toggle_->params().isDisabled == !allowed;
    const QString name = recording ? QStringLiteral("Stop recording") : QStringLiteral("Start recording");
    // The one-second ticks arrive here with nothing changed for the toggle, so it is kept and only
    // the timer moves on. After a failed start the toggle is selected while recording is false, so
    // it is replaced by an unselected one.
    if (keep) {
        toggle_->setAccessibleName(name);
        toggleTip_->setMessage(name);
    } else if (toggle_) {
        // Hidden at once because the deletion waits for the event loop. Clearing both pointers
        // lets the block below build a replacement in this same pass.
        toggleTip_->hide();
        toggleTip_->deleteLater();
        toggleTip_ = nullptr;
        toggle_ = nullptr;
    }
    // While loading no toggle is made, so there is nothing to press until the state settles.
    if (!state.isLoading() && !toggle_) {
        ProviderContainer* c = &container_;
        ButtonSvgToggleOptions options;
        options.iconSize = 50;
        options.isDisabled = !allowed;
        toggle_ = ButtonFactory::createSvgToggleButton(
            recording, QStringLiteral("record-icon"),
            [c](bool selected) {
                // The argument is the position after the press: selected asks for a start,
                // unselected for a stop.
                auto& notifier = c->read(videoRecordingProvider);
                // Both report through the capture-tool events; the tasks run on by themselves.
                if (selected) {
                    notifier.startRecording();
                } else {
                    notifier.stopRecording();
                }
            },
            QStringLiteral("recording"), options);
        toggle_->setObjectName(QStringLiteral("recording-button"));
        toggle_->setAccessibleName(name);
        CustomHoverTooltipParams tip;
        tip.message = name;
        tip.child = toggle_;
        tip.placement = CustomHoverTooltipPlacement::belowCenter;
        toggleTip_ = new CustomHoverTooltip(std::move(tip));
        // Index 1 lies between the hourglass at 0 and the gap. An old tip still awaiting deletion
        // is pushed one place to the right.
        static_cast<QHBoxLayout*>(layout())->insertWidget(1, toggleTip_);
    }
    // The hourglass shows exactly when there is no toggle, so one of the two is in the row at a
    // time.
    hourglass_->setVisible(state.isLoading());
    gap_->setVisible(recording);
    timer_->apply(state);
}

}  // namespace zv
