#pragma once

#include <memory>

#include <QWidget>

class QLabel;
class QTimer;

namespace zv {

class CameraPreviewNotifier;
class ProviderContainer;
struct CameraPreviewState;

// The frame rate of the main preview's local stream, under the picture. It reads the preview
// state on its own timer only while a non-Bralix target streams, and redraws only when the value
// changed; otherwise it is an empty space of the same width.
class FpsDisplay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 120;
    static constexpr int kDefaultRefreshMs = 500;

    explicit FpsDisplay(ProviderContainer& container, QWidget* parent = nullptr,
                        int refreshMs = kDefaultRefreshMs);
    ~FpsDisplay() override;

    double displayedFps() const { return displayedFps_; }
    bool isTimerRunning() const;
    // "FPS: 29.9" while shown, empty otherwise.
    QString text() const;

private:
    void handlePreviewStateChanged(const CameraPreviewState& next);
    void startTimer();
    void stopTimerAndReset();
    void refreshDisplayedFps();
    void showRate();

    CameraPreviewNotifier& preview_;
    QLabel* label_;
    QTimer* timer_ = nullptr;
    int refreshMs_;
    double displayedFps_ = 0;
};

}  // namespace zv
