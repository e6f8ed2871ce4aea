#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

namespace zv {

class Imu3dPreviewWidget;
class ImuViewerStateNotifier;
class PreviewOverlayStreamStatusNotifier;
class ProviderContainer;

// Places the IMU 3D panel over the picture area, 16 px from its left and bottom edges, while the
// preview streams a local camera and the viewer is on. The panel is keyed "imu-preview-" + the
// device path: another camera gets a new panel.
class ImuPreviewOverlay : public QObject {
    Q_OBJECT
public:
    static constexpr int kMargin = 16;

    // The panel floats in the picture area's parent, above the picture and its drawn layers.
    ImuPreviewOverlay(ProviderContainer& container, QWidget* pictureArea);

    Imu3dPreviewWidget* panel() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void place();

    ProviderContainer& container_;
    QPointer<QWidget> area_;
    ImuViewerStateNotifier& viewer_;
    PreviewOverlayStreamStatusNotifier& status_;
    QPointer<Imu3dPreviewWidget> panel_;
};

}  // namespace zv
