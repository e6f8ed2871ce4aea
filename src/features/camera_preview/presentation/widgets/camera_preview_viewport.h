#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include "features/camera_preview/presentation/view_models/camera_preview_view_model.h"

namespace zv {

class BralixPlayer;
class BusySpinner;
class CameraOverlayNotifier;
class CameraPreviewNotifier;
class FocusIndicator;
class LocalCameraTexture;
class ProviderContainer;
class ZoomIndicator;
class ZoomNotifier;

// The round play or stop button over the picture: a 48 px icon in a circle of half-transparent
// black. Its text ("Play" or "Stop") names it; only the icon is drawn.
class OverlayPlayStopButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kIconSize = 48;
    static constexpr int kDiameter = 64;

    explicit OverlayPlayStopButton(QWidget* parent = nullptr);
    void setStopping(bool stop);
    bool isStop() const { return stop_; }

    QSize sizeHint() const override { return {kDiameter, kDiameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool stop_ = false;
};

// The play/stop control as the preview's state asks for it, first matching rule:
// no target: nothing; stopped and idle: play, whatever the pointer does; streaming with the controls
// shown: stop; loading: a spinner over the picture and no button; otherwise nothing.
class StreamingOverlayButton : public QWidget {
    Q_OBJECT
public:
    enum class Shows { nothing, play, stop, spinner };

    struct Inputs {
        bool hasTarget = false;
        bool isStreaming = false;
        bool isLoading = false;
        bool controlsVisible = false;

        bool operator==(const Inputs&) const = default;
    };

    StreamingOverlayButton(Inputs inputs, std::function<void()> onPlay, std::function<void()> onStop,
                           QWidget* parent = nullptr);

    static Shows showsFor(const Inputs& inputs);

    void setInputs(Inputs inputs);
    Shows shows() const { return shows_; }
    OverlayPlayStopButton* button() const { return button_; }
    BusySpinner* spinner() const { return spinner_; }

signals:
    // The part that takes the pointer changed (none, the button, or nothing while the spinner shows).
    void hitAreaChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();
    void place();

    Inputs inputs_;
    std::function<void()> onPlay_;
    std::function<void()> onStop_;
    Shows shows_ = Shows::nothing;
    OverlayPlayStopButton* button_;
    QWidget* spinnerLayer_;
    BusySpinner* spinner_;
};

// Puts the streaming button over the picture with the overlay key's visibility and the preview's
// play and stop commands.
class CameraPreviewOverlayControls : public QWidget {
    Q_OBJECT
public:
    CameraPreviewOverlayControls(ProviderContainer& container, CameraPreviewViewModel viewModel,
                                 std::optional<QString> overlayKey, QWidget* parent = nullptr);

    void setInputs(CameraPreviewViewModel viewModel, std::optional<QString> overlayKey);
    StreamingOverlayButton* streamingButton() const { return button_; }

private:
    void apply();
    void followHitArea();

    ProviderContainer& container_;
    CameraPreviewViewModel viewModel_;
    std::optional<QString> overlayKey_;
    // shared: this view's handle on the key's overlay, which goes with the last view
    std::shared_ptr<CameraOverlayNotifier> overlay_;
    QMetaObject::Connection overlayConnection_;
    StreamingOverlayButton* button_;
};

// A black box of the preview box's size with the target's picture: nothing without a target, the
// local camera's picture or the Bralix camera's player.
class CameraPreviewSurface : public QWidget {
    Q_OBJECT
public:
    // Makes the view drawn over a Bralix picture for its inference stream address.
    using OverlayFactory = std::function<QWidget*(const QString& inferenceStreamUri)>;

    CameraPreviewSurface(ProviderContainer& container, QSizeF previewBox, CameraPreviewViewModel viewModel,
                         OverlayFactory bralixOverlay = {}, QWidget* parent = nullptr);

    void setInputs(QSizeF previewBox, CameraPreviewViewModel viewModel);
    LocalCameraTexture* localPicture() const { return local_; }
    BralixPlayer* bralixPlayer() const { return bralix_; }

private:
    void apply();

    ProviderContainer& container_;
    QSizeF previewBox_;
    CameraPreviewViewModel viewModel_;
    OverlayFactory bralixOverlay_;
    QPointer<LocalCameraTexture> local_;
    QPointer<BralixPlayer> bralix_;
};

// The picture and everything over it, bottom to top: the surface, the play/stop controls, the zoom
// bar and focus navigator, the IMU view. Pointer activity over it shows the controls, but only while
// the preview streams live.
class CameraPreviewViewport : public QWidget {
    Q_OBJECT
public:
    CameraPreviewViewport(ProviderContainer& container, QSizeF previewBox, CameraPreviewViewModel viewModel,
                          bool zoomIndicatorHovered, CameraPreviewSurface::OverlayFactory bralixOverlay = {},
                          QWidget* parent = nullptr);
    ~CameraPreviewViewport() override;

    void setInputs(QSizeF previewBox, CameraPreviewViewModel viewModel, bool zoomIndicatorHovered);

    // The target's id; none without a target.
    static std::optional<QString> overlayKeyOf(const CameraPreviewViewModel& viewModel);

    CameraPreviewSurface* surface() const { return surface_; }
    CameraPreviewOverlayControls* overlayControls() const { return controls_; }
    ZoomIndicator* zoomIndicator() const { return zoomIndicator_; }
    FocusIndicator* focusIndicator() const { return focusIndicator_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();
    // The key's overlay notifier when the preview streams live; null otherwise.
    CameraOverlayNotifier* liveOverlay();

    ProviderContainer& container_;
    QSizeF previewBox_;
    CameraPreviewViewModel viewModel_;
    bool zoomIndicatorHovered_ = false;
    CameraPreviewNotifier& preview_;
    ZoomNotifier& zoom_;
    // shared: this view's handle on the key's overlay, which goes with the last view
    std::shared_ptr<CameraOverlayNotifier> overlay_;
    std::optional<QString> overlayKey_;
    CameraPreviewSurface* surface_;
    CameraPreviewOverlayControls* controls_;
    ZoomIndicator* zoomIndicator_;
    FocusIndicator* focusIndicator_;
    QWidget* imuLayer_;
};

}  // namespace zv
