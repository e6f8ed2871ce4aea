#pragma once

#include <memory>

#include <QColor>
#include <QWidget>

class QLabel;
class QSlider;

namespace zv {

class GyrosceneWidget;
class ImuViewerStateNotifier;
class PreviewOverlayDeveloperModeNotifier;
class ProviderContainer;
class ThemedTextButton;
struct GyrosceneWidgetParams;
struct ImuViewerState;

// The control panel under the 3D model: mode switch and sliders (developer mode), the angle boxes,
// "Set Origin" or "Reset", "Data" and the error line.
class ImuControlPanel : public QWidget {
    Q_OBJECT
public:
    ImuControlPanel(ProviderContainer& container, QWidget* parent = nullptr);

    void setManualAngles(double roll, double pitch, double yaw);
    double manualRoll() const { return roll_; }
    double manualPitch() const { return pitch_; }
    double manualYaw() const { return yaw_; }
    void refresh();

signals:
    // A slider moved one of the manual angles.
    void manualAnglesChanged();

private:
    QWidget* sliderRow(const QString& label, int low, int high, QSlider** slider, QLabel** value);
    void pressOrigin();

    ImuViewerStateNotifier& viewer_;
    PreviewOverlayDeveloperModeNotifier& developer_;
    double roll_ = 0, pitch_ = 0, yaw_ = 0;

    QWidget* modeRow_ = nullptr;
    ThemedTextButton* manualButton_ = nullptr;
    ThemedTextButton* liveButton_ = nullptr;
    QWidget* sliders_ = nullptr;
    QSlider* rollSlider_ = nullptr;
    QSlider* pitchSlider_ = nullptr;
    QSlider* yawSlider_ = nullptr;
    QSlider* scaleSlider_ = nullptr;
    QLabel* rollValue_ = nullptr;
    QLabel* pitchValue_ = nullptr;
    QLabel* yawValue_ = nullptr;
    QLabel* scaleValue_ = nullptr;
    QLabel* yawBox_ = nullptr;
    QLabel* pitchBox_ = nullptr;
    QLabel* rollBox_ = nullptr;
    ThemedTextButton* originButton_ = nullptr;
    ThemedTextButton* dataButton_ = nullptr;
    QLabel* error_ = nullptr;
};

// The floating panel over the preview with the live 3D model of the camera, its axis legend and
// the control panel. Made only while the viewer is on; a new camera gets a new panel.
class Imu3dPreviewWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 330;
    static constexpr int kHeight = 290;

    Imu3dPreviewWidget(ProviderContainer& container, QWidget* parent = nullptr);
    ~Imu3dPreviewWidget() override;

    GyrosceneWidget* gyroscene() const { return gyroscene_; }
    ImuControlPanel* controls() const { return controls_; }
    // What the 3D view is given for a state and the manual angles.
    static GyrosceneWidgetParams gyrosceneParams(const ImuViewerState& state, double manualRoll,
                                                 double manualPitch, double manualYaw);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    ImuViewerStateNotifier& viewer_;
    bool anglesTakenFromOrigin_ = false;
    QWidget* area_ = nullptr;
    QWidget* legend_ = nullptr;
    QColor panelColor_;
    GyrosceneWidget* gyroscene_ = nullptr;
    ImuControlPanel* controls_ = nullptr;
};

}  // namespace zv
