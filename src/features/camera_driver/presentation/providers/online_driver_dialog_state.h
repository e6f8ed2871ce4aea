#pragma once

#include <cstddef>
#include <optional>

#include <QList>
#include <QString>

#include "features/camera_driver/domain/entities/driver_catalog.h"
#include "features/camera_driver/domain/entities/driver_environment.h"
#include "features/camera_driver/domain/entities/driver_installer_log_entry.h"
#include "features/camera_driver/domain/entities/driver_resolution.h"
#include "features/camera_driver/domain/entities/online_driver_family.h"
#include "features/camera_driver/domain/entities/online_driver_selection.h"

namespace zv {

// The key of one online driver dialog's controller and view model.
struct OnlineDriverDialogArgs {
    OnlineDriverFamily family = OnlineDriverFamily::nvidia;
    QString title;     // "Online NVIDIA Camera Driver", "Online Raspberry Pi Camera Driver"
    QString iconName;  // "nvidia-icon", "raspberry-pi-icon2"
    bool operator==(const OnlineDriverDialogArgs&) const = default;
};

struct OnlineDriverDialogArgsHash {
    std::size_t operator()(const OnlineDriverDialogArgs& args) const;
};

// Loading, resolving, preparing and installing are busy.
enum class OnlineDriverDialogPhase { loading, ready, resolving, preparing, installing, success, failure };

bool isBusyOnlineDriverDialogPhase(OnlineDriverDialogPhase phase);

// What the online driver dialog shows; immutable.
struct OnlineDriverDialogState {
    static constexpr int kMaxInstallerLogLines = 800;

    OnlineDriverFamily family = OnlineDriverFamily::nvidia;
    std::optional<DriverEnvironment> environment;
    std::optional<DriverCatalog> catalog;
    std::optional<DriverResolution> resolution;
    OnlineDriverDialogPhase phase = OnlineDriverDialogPhase::loading;
    OnlineDriverSelection selection;
    bool showRaspberryPiAdvancedOptions = false;
    std::optional<QString> errorMessage;
    // Oldest first, at most kMaxInstallerLogLines.
    QList<DriverInstallerLogEntry> installerLogs;
    bool installerRunning = false;
    bool installerSucceeded = false;
    // The user left the last install while its package was downloading: nothing was installed.
    bool installerCancelled = false;
    // Grows by one with every install started; the screens open the installing dialog when it does.
    int installDialogRequestId = 0;
    // Lines of this install that no longer fit in installerLogs, so an export can say the log is cut.
    int droppedInstallerLogLines = 0;

    static OnlineDriverDialogState initial(OnlineDriverFamily family);

    // The fields to replace; an absent one keeps its value, the family is always kept. Clearing the
    // error or the resolution is withoutError() / withoutResolution().
    struct Changes {
        std::optional<DriverEnvironment> environment{};
        std::optional<DriverCatalog> catalog{};
        std::optional<DriverResolution> resolution{};
        std::optional<OnlineDriverDialogPhase> phase{};
        std::optional<OnlineDriverSelection> selection{};
        std::optional<bool> showRaspberryPiAdvancedOptions{};
        std::optional<QString> errorMessage{};
        std::optional<QList<DriverInstallerLogEntry>> installerLogs{};
        std::optional<bool> installerRunning{};
        std::optional<bool> installerSucceeded{};
        std::optional<bool> installerCancelled{};
        std::optional<int> installDialogRequestId{};
        std::optional<int> droppedInstallerLogLines{};
    };
    OnlineDriverDialogState copyWith(Changes changes) const;
    OnlineDriverDialogState withoutError() const;
    OnlineDriverDialogState withoutResolution() const;

    bool isBusy() const { return isBusyOnlineDriverDialogPhase(phase); }
    // Not busy, and the resolution can be installed.
    bool canConfirm() const;

    bool operator==(const OnlineDriverDialogState&) const = default;
};

}  // namespace zv
