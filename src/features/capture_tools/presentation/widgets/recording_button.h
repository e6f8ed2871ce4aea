#pragma once

#include <QLabel>
#include <QWidget>

namespace zv {

class CustomHoverTooltip;

class ActionButton;
class InteractiveButton;
class ProviderContainer;
struct VideoRecordingAsyncState;

// "REC HH:MM:SS" in red while a recording runs; nothing otherwise.
class RecordingTimer : public QLabel {
    Q_OBJECT
public:
    explicit RecordingTimer(QWidget* parent = nullptr);
    void apply(const VideoRecordingAsyncState& state);
};

// Starts and stops the recording: an hourglass while the recording state loads, else a record
// toggle followed by the recording clock while it records.
class RecordingButton : public QWidget {
    Q_OBJECT
public:
    explicit RecordingButton(ProviderContainer& container, QWidget* parent = nullptr);

    ActionButton* hourglass() const { return hourglass_; }
    // Rebuilt on every change, so it never keeps a selection the recording state does not have.
    InteractiveButton* toggle() const { return toggle_; }
    RecordingTimer* timer() const { return timer_; }

private:
    void rebuild();

    ProviderContainer& container_;
    ActionButton* hourglass_;
    InteractiveButton* toggle_ = nullptr;
    CustomHoverTooltip* toggleTip_ = nullptr;  // holds toggle_; goes with it
    QWidget* gap_;
    RecordingTimer* timer_;
};

}  // namespace zv
