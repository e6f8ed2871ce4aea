#pragma once

#include <QWidget>

namespace zv {

class BralixAiModelButton;
class FocusAssistControlButton;
class GridToggleButton;
class ImuToggleButton;
class ProviderContainer;
class ZoomToggleButton;

// The Settings tab's tool buttons under the picture, 12 px apart: the grid toggle always, focus
// assist for a local camera in developer mode, the zoom toggle in developer mode, the AI model
// button for a Bralix camera, the IMU toggle always. Shown only on the Settings tab.
class SettingsPreviewControls : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPreviewControls(ProviderContainer& container, QWidget* parent = nullptr);

    GridToggleButton* gridToggle() const { return grid_; }
    FocusAssistControlButton* focusButton() const { return focus_; }
    ZoomToggleButton* zoomToggle() const { return zoom_; }
    BralixAiModelButton* aiModelButton() const { return aiModel_; }
    ImuToggleButton* imuToggle() const { return imu_; }

private:
    void refresh();

    ProviderContainer& container_;
    GridToggleButton* grid_ = nullptr;
    FocusAssistControlButton* focus_ = nullptr;
    ZoomToggleButton* zoom_ = nullptr;
    BralixAiModelButton* aiModel_ = nullptr;
    ImuToggleButton* imu_ = nullptr;
};

// The Settings tab's footer under the control row, one layer over the other: the IMU data panel at
// the centre left and the grid type selector in the centre. Nothing on other tabs.
class SettingsPreviewFooter : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPreviewFooter(ProviderContainer& container, QWidget* parent = nullptr);
};

}  // namespace zv
