#pragma once

#include <memory>

#include <QSizeF>
#include <QWidget>

class QLabel;

namespace zv {

class BralixPlayer;
class CameraPreviewControlRow;
class CameraPreviewViewModelNotifier;
class CameraPreviewViewport;
class ProviderContainer;
class SettingsPreviewFooter;
class SoftwareRenderedCamera;
class TextureView;
class ZoomIndicatorHoverNotifier;

// The preview panel of the Settings and Tools surfaces: inside the preview's feedback listener, a
// bordered column of the 16:9 picture with its overlays, the control row and the footer, as tall
// as they are; the picture takes the largest 16:9 box the section's room allows.
class CameraPreviewSection : public QWidget {
    Q_OBJECT
public:
    static constexpr double kAspectRatio = 16.0 / 9.0;
    static constexpr double kMinBoxWidth = 100;
    static constexpr double kMinBoxHeight = 56;
    // Kept free under the picture for the rows, and around it.
    static constexpr double kRowsReserve = 56;
    static constexpr double kEdgeReserve = 4;

    explicit CameraPreviewSection(ProviderContainer& container, QWidget* parent = nullptr);
    ~CameraPreviewSection() override;

    // The picture's box for the space available: the largest 16:9 box, at least 100 x 56.
    static QSizeF calculateCameraDimensions(double maxWidth, double maxHeight);

    QSizeF previewBox() const { return previewBox_; }
    CameraPreviewViewport* viewport() const { return viewport_; }
    CameraPreviewControlRow* controlRow() const { return row_; }
    SettingsPreviewFooter* footer() const { return footer_; }
    // The local picture now shown, if any.
    TextureView* textureView() const;
    SoftwareRenderedCamera* softwareView() const;
    // The Bralix camera's player while a Bralix camera is the target.
    BralixPlayer* bralixPlayer() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    ProviderContainer& container_;
    // shared: this section's handle on the view model, which goes with the last view
    std::shared_ptr<CameraPreviewViewModelNotifier> viewModel_;
    ZoomIndicatorHoverNotifier& zoomHover_;
    QWidget* content_ = nullptr;
    QWidget* boxArea_ = nullptr;
    CameraPreviewViewport* viewport_ = nullptr;
    CameraPreviewControlRow* row_ = nullptr;
    SettingsPreviewFooter* footer_ = nullptr;
    QLabel* error_ = nullptr;
    QSizeF previewBox_;
};

}  // namespace zv
