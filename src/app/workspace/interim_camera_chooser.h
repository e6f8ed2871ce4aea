#pragma once

#include <memory>

#include <QWidget>

#include "features/local_camera/presentation/providers/watch_token.h"

class QLabel;
class QToolButton;

namespace zv {

class CameraInformationNotifier;
class CrossFeatureCameraDisplayNameListNotifier;
class CrossFeatureCameraOptionsLoadingNotifier;
class CrossFeatureCameraOptionsNotifier;
class ProviderContainer;
class ThemedDropdown;

// Interim: stands in the "Camera Information" slot until the camera information panel exists. A
// drop-down of every camera option that selects the main camera, a refresh button that clears the
// selection and scans again, and the selection's error message.
class InterimCameraChooser : public QWidget {
    Q_OBJECT
public:
    explicit InterimCameraChooser(ProviderContainer& container, QWidget* parent = nullptr);

    ThemedDropdown* dropdown() const { return dropdown_; }

private:
    void refresh();

    std::shared_ptr<CameraInformationNotifier> camera_;
    std::shared_ptr<CrossFeatureCameraOptionsNotifier> options_;
    std::shared_ptr<CrossFeatureCameraDisplayNameListNotifier> names_;
    std::shared_ptr<CrossFeatureCameraOptionsLoadingNotifier> loading_;
    WatchToken namesWatch_;
    WatchToken loadingWatch_;
    ThemedDropdown* dropdown_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* error_ = nullptr;
};

}  // namespace zv
