#pragma once

#include <QWidget>

namespace zv {

class FocusAssistControlButton;
class GridToggleButton;
class ProviderContainer;
class ZoomToggleButton;

// The Settings tab's tool buttons under the picture: the grid toggle always, focus assist for a
// local camera in developer mode, the zoom toggle in developer mode. Shown only on the Settings
// tab.
class SettingsPreviewControls : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPreviewControls(ProviderContainer& container, QWidget* parent = nullptr);

    GridToggleButton* gridToggle() const { return grid_; }
    FocusAssistControlButton* focusButton() const { return focus_; }
    ZoomToggleButton* zoomToggle() const { return zoom_; }

private:
    void refresh();

    ProviderContainer& container_;
    GridToggleButton* grid_ = nullptr;
    FocusAssistControlButton* focus_ = nullptr;
    ZoomToggleButton* zoom_ = nullptr;
};

// The Settings tab's footer under the control row: the grid type selector in the centre.
class SettingsPreviewFooter : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPreviewFooter(ProviderContainer& container, QWidget* parent = nullptr);
};

}  // namespace zv
