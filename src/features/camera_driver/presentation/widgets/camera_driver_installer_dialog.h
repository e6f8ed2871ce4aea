#pragma once

#include <functional>
#include <memory>

#include <qcoro/qcorofwd.h>

#include "features/camera_driver/domain/entities/camera_driver_detection.h"
#include "features/camera_driver/presentation/state/camera_driver_installer_state.h"
#include "features/camera_driver/presentation/view_models/camera_driver_platform_cards.h"
#include "features/camera_driver/presentation/widgets/driver_installation_dialog_frame.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace zv {

class CameraDriverDemoPlatformNotifier;
class CameraDriverDeveloperModeNotifier;
class CameraDriverInstallerStateNotifier;
class RaspberryPiDriverDemoBoardFamilyNotifier;
class CameraDriverPlatformCardsNotifier;
class EventBus;
class ProviderContainer;
class ThemedDropdown;
class ThemedTextButton;

// Opens the online driver dialog of a detected platform over context.
using CameraDriverInstallOpener = std::function<void(CameraDriverPlatformTarget target, QWidget* context)>;
// The application's: the NVIDIA or Raspberry Pi online dialog, nothing for an unsupported board.
CameraDriverInstallOpener cameraDriverOnlineDialogOpener(ProviderContainer& container);

// "Camera Driver Installer": the detected board and, when it is supported, Install; the platforms the
// driver registry serves; in developer mode the demonstration platform. Neither a press outside nor
// Escape closes it.
class CameraDriverInstallerDialog : public DriverInstallationDialogFrame {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 660;
    static constexpr int kLeftColumnWidth = 220;

    // opener: the online dialogs unless given.
    explicit CameraDriverInstallerDialog(ProviderContainer& container, CameraDriverInstallOpener opener = {},
                                         QWidget* parent = nullptr);
    ~CameraDriverInstallerDialog() override;

    // Opens the dialog over context's window; completes when it is closed.
    static QCoro::Task<void> show(ProviderContainer& container, QWidget* context);
    // Pushes the dialog and answers it at once (none without a window).
    static CameraDriverInstallerDialog* open(ProviderContainer& container, QWidget* context,
                                             CameraDriverInstallOpener opener = {});

    const CameraDriverInstallerState& installerState() const { return installer_; }
    const CameraDriverPlatformCardsState& cardsState() const { return cards_; }
    ThemedDropdown* demoPlatformDropdown() const { return demoDropdown_; }
    // Shown in developer mode while the demo platform is Raspberry Pi.
    ThemedDropdown* demoBoardFamilyDropdown() const { return boardFamilyDropdown_; }
    ThemedTextButton* installButton() const { return install_; }
    QWidget* detectionSummary() const { return summary_; }
    QWidget* platformCards() const { return cardsBox_; }
    QWidget* comingSoonCards() const { return comingSoon_; }

    // Install: reports the target and opens its online dialog; the installer dialog stays open.
    void installPressed();

private:
    void applyInstallerState(const CameraDriverInstallerState& state);
    void applyCardsState(const CameraDriverPlatformCardsState& state);
    void applyDeveloperMode();

    CameraDriverInstallOpener opener_;
    EventBus& bus_;
    // shared: the auto-dispose handles of the two states, kept while the dialog is shown.
    std::shared_ptr<CameraDriverInstallerStateNotifier> installerNotifier_;
    std::shared_ptr<CameraDriverPlatformCardsNotifier> cardsNotifier_;
    // shared: the flags' providers share them with the detection.
    // The container's, for the run.
    CameraDriverDeveloperModeNotifier& developerMode_;
    CameraDriverDemoPlatformNotifier& demoPlatform_;
    RaspberryPiDriverDemoBoardFamilyNotifier& demoBoardFamily_;
    CameraDriverInstallerState installer_;
    CameraDriverPlatformCardsState cards_;

    QWidget* demoBox_ = nullptr;
    ThemedDropdown* demoDropdown_ = nullptr;
    QWidget* boardFamilyBox_ = nullptr;
    ThemedDropdown* boardFamilyDropdown_ = nullptr;
    QScrollArea* summaryScroll_ = nullptr;
    QWidget* summary_ = nullptr;
    ThemedTextButton* install_ = nullptr;
    QWidget* cardsBox_ = nullptr;
    QVBoxLayout* cardsLayout_ = nullptr;
    QWidget* comingSoon_ = nullptr;
};

}  // namespace zv
