#pragma once

#include <functional>
#include <memory>

#include <QLabel>
#include <QWidget>

#include "features/camera_preview/presentation/view_models/camera_information_view_model.h"

class QHBoxLayout;
class QVBoxLayout;

namespace zv {

class ActionButton;
class BusySpinner;
class CameraInformationDeveloperModeNotifier;
class CustomHoverTooltip;
class ExpandableSection;
class ProviderContainer;
class ThemedDropdown;

// A label that cuts its text with an ellipsis when it doesn't fit.
class CameraInfoElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit CameraInfoElidedLabel(QString text, QWidget* parent = nullptr);
    const QString& fullText() const { return full_; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString full_;
};

// The "Camera Information" panel: the camera drop-down that picks the main camera, the refresh
// button, the route configuration button on the embedded boards, the selected camera's facts and
// the selection's error. In developer mode the title bar also opens the bootdata dialog.
class CameraInformation : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 490;
    using X64BuildCheck = std::function<bool()>;

    // isX64Build: whether this is an x64 build (no media routes there); the platform's answer
    // when not given.
    explicit CameraInformation(ProviderContainer& container, QWidget* parent = nullptr,
                               const X64BuildCheck& isX64Build = {});
    ~CameraInformation() override;

    const CameraInformationViewModel& viewModel() const { return viewModel_->state(); }
    ThemedDropdown* dropdown() const { return dropdown_; }

    // The user's actions, as the views perform them.
    void chooseCamera(int index);
    void pressRefresh();
    void openBootdataDialog();
    void openRouteConfig();

private:
    QWidget* buildTitleBar();
    QWidget* buildDropdownRow(bool showRouteButton);
    void render();
    void renderDetails(const std::optional<CameraInformationDetailsViewModel>& details);

    ProviderContainer& container_;
    // shared: this panel's auto-dispose handle on the view model
    std::shared_ptr<CameraInformationViewModelNotifier> viewModel_;
    CameraInformationDeveloperModeNotifier& developerMode_;
    bool rendered_ = false;
    CameraInformationViewModel shown_;

    QWidget* titleBar_ = nullptr;
    QWidget* bootdataTooltip_ = nullptr;
    ActionButton* bootdataButton_ = nullptr;
    ActionButton* refreshButton_ = nullptr;
    BusySpinner* refreshSpinner_ = nullptr;
    ThemedDropdown* dropdown_ = nullptr;
    QVBoxLayout* detailsSlot_ = nullptr;
    ExpandableSection* details_ = nullptr;
    QWidget* errorBox_ = nullptr;
    QLabel* errorText_ = nullptr;
};

}  // namespace zv
