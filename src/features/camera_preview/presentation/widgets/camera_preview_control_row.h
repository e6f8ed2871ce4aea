#pragma once

#include <QWidget>

namespace zv {

class FpsDisplay;
class ProviderContainer;
class SettingsPreviewControls;

// The row under the picture, spread from left to right: the frame rate, the tab's controls (the
// Settings tools on Settings, the capture buttons on Tools; each shows only on its tab) and an
// empty space as wide as the frame-rate label, which keeps the controls centred.
class CameraPreviewControlRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBalanceWidth = 120;

    explicit CameraPreviewControlRow(ProviderContainer& container, QWidget* parent = nullptr);

    FpsDisplay* fps() const { return fps_; }
    SettingsPreviewControls* settingsControls() const { return settings_; }
    // Null when the application gave no capture controls.
    QWidget* toolsControls() const { return tools_; }

private:
    FpsDisplay* fps_;
    SettingsPreviewControls* settings_;
    QWidget* tools_ = nullptr;
};

}  // namespace zv
