#pragma once

#include <memory>

#include <QWidget>

namespace zv {

class ImuMainLocalCameraNotifier;
class ImuViewerStateNotifier;
class InteractiveButton;
class PreparedLocalCamera;
class PreviewOverlayStreamStatusNotifier;
class ProviderContainer;

// The model text the IMU viewer is switched on with: a USB camera's product id, a MIPI camera's
// firmware version, else the camera's name.
QString imuCameraModelText(const PreparedLocalCamera& camera);

// Switches the IMU viewer for the main local camera. Shown only for a camera of the KROB, HZB or
// PDB series; selected while the viewer is on, disabled while the preview does not stream.
class ImuToggleButton : public QWidget {
    Q_OBJECT
public:
    explicit ImuToggleButton(ProviderContainer& container, QWidget* parent = nullptr);

    InteractiveButton* button() const { return button_; }
    // Whether the main camera is one that offers the toggle.
    bool offered() const { return offered_; }

private:
    void refresh();

    ImuViewerStateNotifier& viewer_;
    PreviewOverlayStreamStatusNotifier& status_;
    ImuMainLocalCameraNotifier& camera_;
    InteractiveButton* button_ = nullptr;
    bool offered_ = false;
};

}  // namespace zv
