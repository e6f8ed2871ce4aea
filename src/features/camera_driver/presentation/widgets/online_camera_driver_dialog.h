#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorofwd.h>

#include "features/camera_driver/domain/entities/online_driver_family.h"
#include "features/camera_driver/presentation/view_models/online_driver_dialog_view_model.h"
#include "features/camera_driver/presentation/widgets/driver_installation_dialog_frame.h"

class QLabel;

namespace zv {

class DriverInstallationLogView;
class EventBus;
class OnlineDriverDialogBody;
class ProviderContainer;
class ThemedTextButton;

// The online driver dialog of one family: the choice, what was detected, the availability and
// Confirm. Everything it shows comes from the dialog's view model and every action goes to its
// controller. Each install opens the installing dialog over it, and each success the reboot prompt.
class OnlineCameraDriverDialogContent : public DriverInstallationDialogFrame {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 570;
    static constexpr double kMaxHeightShare = 0.64;

    OnlineCameraDriverDialogContent(ProviderContainer& container, OnlineDriverFamily family,
                                    const QString& title, const QString& iconName, QWidget* parent = nullptr);
    ~OnlineCameraDriverDialogContent() override;

    // Pushes the dialog over context's window; completes when it is closed.
    static QCoro::Task<void> show(ProviderContainer& container, QWidget* context, OnlineDriverFamily family,
                                  const QString& title, const QString& iconName);
    static OnlineCameraDriverDialogContent* open(ProviderContainer& container, QWidget* context,
                                                 OnlineDriverFamily family, const QString& title,
                                                 const QString& iconName);

    const OnlineDriverDialogArgs& args() const { return args_; }
    const OnlineDriverDialogViewModel& viewModel() const { return viewModel_; }
    OnlineDriverDialogBody* body() const { return body_; }
    ThemedTextButton* confirmButton() const { return confirm_; }
    ThemedTextButton* retryButton() const { return retry_; }

private:
    void apply(const std::optional<OnlineDriverDialogViewModel>& previous,
               const OnlineDriverDialogViewModel& next);
    void openInstallingDialog();
    void openRebootPrompt();

    ProviderContainer& container_;
    OnlineDriverDialogArgs args_;
    // shared: the view model's auto-dispose handle, which keeps the controller alive while shown.
    std::shared_ptr<OnlineDriverDialogViewModelNotifier> vm_;
    OnlineDriverDialogViewModel viewModel_;
    OnlineDriverDialogBody* body_ = nullptr;
    ThemedTextButton* retry_ = nullptr;
    ThemedTextButton* confirm_ = nullptr;
    QLabel* demoNotice_ = nullptr;
};

// The live log of one install over the online dialog: no way out while the installer runs; then
// Reboot (after a success), Export and Close.
class OnlineDriverInstallingDialog : public DriverInstallationDialogFrame {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 620;

    OnlineDriverInstallingDialog(ProviderContainer& container,
                                 std::shared_ptr<OnlineDriverDialogViewModelNotifier> viewModel,
                                 QWidget* parent = nullptr);
    ~OnlineDriverInstallingDialog() override;

    DriverInstallationLogView* logView() const { return log_; }
    ThemedTextButton* rebootButton() const { return reboot_; }
    ThemedTextButton* exportButton() const { return export_; }
    ThemedTextButton* closeButton() const { return close_; }
    // Shown while the package downloads; none otherwise.
    ThemedTextButton* cancelButton() const { return cancel_; }

private:
    void apply(const OnlineDriverDialogViewModel& vm);
    void exportLog();

    ProviderContainer& container_;
    // shared: the same view model handle as the online dialog's.
    std::shared_ptr<OnlineDriverDialogViewModelNotifier> vm_;
    struct ActionsLook {
        bool running, succeeded, cancellable, demonstration;
        bool operator==(const ActionsLook&) const = default;
    };
    std::optional<ActionsLook> actionsFor_;
    DriverInstallationLogView* log_ = nullptr;
    ThemedTextButton* reboot_ = nullptr;
    ThemedTextButton* export_ = nullptr;
    ThemedTextButton* close_ = nullptr;
    ThemedTextButton* cancel_ = nullptr;
};

// The two families' dialogs.
class OnlineNvidiaDriverDialog {
public:
    static QCoro::Task<void> show(ProviderContainer& container, QWidget* context);
};
class OnlineRaspberryPiDriverDialog {
public:
    static QCoro::Task<void> show(ProviderContainer& container, QWidget* context);
};

}  // namespace zv
