#pragma once

#include <QWidget>

namespace zv {

class ProviderContainer;
struct MainCameraState;

// Wraps the home screen's content and shows a red snack bar when a camera selection fails with
// diagnostic details (the format failures); every failure is also shown in the camera panel.
class CameraSelectionFeedbackListener : public QWidget {
    Q_OBJECT
public:
    CameraSelectionFeedbackListener(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }

private:
    void onChanged(const MainCameraState& previous, const MainCameraState& next);

    QWidget* child_;
};

}  // namespace zv
