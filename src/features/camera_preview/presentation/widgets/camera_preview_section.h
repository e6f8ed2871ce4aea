#pragma once

#include <memory>

#include <QWidget>

class QLabel;
class QStackedLayout;
class QToolButton;

namespace zv {

class BralixPreviewSurface;
class BusySpinner;
class CameraPreviewNotifier;
class FpsDisplay;
class ProviderContainer;
class SoftwareRenderedCamera;
class TextureView;
struct CameraPreviewState;

// Interim preview section of the Settings and Tools surfaces, until the full preview panel (16:9
// box, overlay timer, zoom and pan, control rows) exists: a black picture area with the running
// local stream (its texture, or the frame store's frame with software rendering) or a Bralix
// camera's RTSP player, a play/stop button, the preview's error and the frame rate underneath. The whole section sits inside the preview's feedback listener.
class CameraPreviewSection : public QWidget {
    Q_OBJECT
public:
    explicit CameraPreviewSection(ProviderContainer& container, QWidget* parent = nullptr);
    ~CameraPreviewSection() override;

    TextureView* textureView() const { return texture_; }
    // Made on the first software-rendered frame.
    SoftwareRenderedCamera* softwareView() const { return software_; }
    BralixPreviewSurface* bralixSurface() const { return bralix_; }

private:
    void apply(const CameraPreviewState& state);
    void showSoftwareFrame();
    void onPlayStopClicked();

    ProviderContainer& container_;
    std::shared_ptr<CameraPreviewNotifier> preview_;
    bool softwareRendering_ = false;
    QStackedLayout* picture_ = nullptr;
    QLabel* message_ = nullptr;
    TextureView* texture_ = nullptr;
    SoftwareRenderedCamera* software_ = nullptr;
    BralixPreviewSurface* bralix_ = nullptr;
    QToolButton* playStop_ = nullptr;
    BusySpinner* spinner_ = nullptr;
    QLabel* error_ = nullptr;
    FpsDisplay* fps_ = nullptr;
    QMetaObject::Connection frameConnection_;
};

}  // namespace zv
