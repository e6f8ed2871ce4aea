#pragma once

#include <memory>

#include <QWidget>

namespace zv {

class CaptureButton;
class ProviderContainer;
class RecordingButton;
struct CaptureToolEvent;

// The snack bar text of a capture-tool event: the saved file's name and folder on their own lines.
QString captureToolFeedbackText(const CaptureToolEvent& event);

// The capture button, an 8 px gap and the record button; every capture-tool event shows a
// floating snack bar (green for a saved file, red for a failure).
class CaptureToolFeedbackListener : public QWidget {
    Q_OBJECT
public:
    explicit CaptureToolFeedbackListener(ProviderContainer& container, QWidget* parent = nullptr);

    CaptureButton* captureButton() const { return capture_; }
    RecordingButton* recordingButton() const { return recording_; }

private:
    void showFeedback(const std::shared_ptr<const CaptureToolEvent>& event);

    CaptureButton* capture_;
    RecordingButton* recording_;
};

// The Tools tab's capture controls in the main preview's control row; hidden on the other tabs.
class CaptureToolsPreviewControls : public QWidget {
    Q_OBJECT
public:
    explicit CaptureToolsPreviewControls(ProviderContainer& container, QWidget* parent = nullptr);

    CaptureToolFeedbackListener* listener() const { return listener_; }

private:
    CaptureToolFeedbackListener* listener_;
};

}  // namespace zv
