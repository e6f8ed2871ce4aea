#pragma once

#include <memory>
#include <optional>
#include <variant>

#include <QList>
#include <QString>
#include <QStringList>

#include "core/di/auto_dispose_family.h"
#include "core/state/state_notifier.h"
#include "features/camera_driver/presentation/providers/online_driver_dialog_state.h"

namespace zv {

class OnlineDriverDialogNotifier;

// Shown green, red and orange.
enum class OnlineDriverStatusTone { pass, fail, warning };

struct OnlineDriverDropdownViewModel {
    QString label;
    QStringList items;
    // As the selection holds it, whether or not the list is that long.
    int selectedIndex = 0;
    bool disabled = false;
    QString emptyText = QStringLiteral("No options available");
    bool operator==(const OnlineDriverDropdownViewModel&) const = default;
};

struct OnlineDriverProfileCardViewModel {
    QString title;
    QString profileText;
    bool operator==(const OnlineDriverProfileCardViewModel&) const = default;
};

struct OnlineDriverAdvancedOptionsViewModel {
    bool expanded = false;
    bool disabled = false;
    QString summaryText;
    bool value = false;  // the 2-lane profile
    QString title = QStringLiteral("2-lane compatibility mode");
    QString description = QStringLiteral("For adapter cables or 2-lane camera modules.");
    bool operator==(const OnlineDriverAdvancedOptionsViewModel&) const = default;
};

struct OnlineDriverStatusTextViewModel {
    QString title;
    std::optional<QString> detail;
    OnlineDriverStatusTone tone = OnlineDriverStatusTone::fail;
    bool operator==(const OnlineDriverStatusTextViewModel&) const = default;
};

struct OnlineDriverInfoRowViewModel {
    QString label;
    QString value;
    bool operator==(const OnlineDriverInfoRowViewModel&) const = default;
};

struct OnlineDriverResolutionLoadingViewModel {
    QString message = QStringLiteral("Resolving driver package...");
    bool operator==(const OnlineDriverResolutionLoadingViewModel&) const = default;
};

struct OnlineDriverResolutionResultViewModel {
    QString statusText;  // "Available", "Unavailable"
    QString message;
    bool available = false;
    bool operator==(const OnlineDriverResolutionResultViewModel&) const = default;
};

using OnlineDriverResolutionSummaryViewModel =
    std::variant<OnlineDriverResolutionLoadingViewModel, OnlineDriverResolutionResultViewModel>;

struct OnlineNvidiaDriverSectionViewModel {
    OnlineDriverDropdownViewModel categoryDropdown;
    OnlineDriverDropdownViewModel modelDropdown;
    // Only when the selected model has driver options.
    std::optional<OnlineDriverDropdownViewModel> cameraModuleDropdown;
    OnlineDriverStatusTextViewModel detection;
    OnlineDriverInfoRowViewModel infoRow;
    OnlineDriverResolutionSummaryViewModel resolutionSummary;
    bool operator==(const OnlineNvidiaDriverSectionViewModel&) const = default;
};

struct OnlineRaspberryPiDriverSectionViewModel {
    OnlineDriverDropdownViewModel cameraModuleDropdown;
    OnlineDriverProfileCardViewModel profileCard;
    // Only on a Raspberry Pi 5.
    std::optional<OnlineDriverAdvancedOptionsViewModel> advancedOptions;
    OnlineDriverStatusTextViewModel detection;
    OnlineDriverInfoRowViewModel infoRow;
    OnlineDriverResolutionSummaryViewModel resolutionSummary;
    bool operator==(const OnlineRaspberryPiDriverSectionViewModel&) const = default;
};

struct OnlineDriverDialogLoadingViewModel {
    QString message = QStringLiteral("Loading online driver catalog...");
    bool operator==(const OnlineDriverDialogLoadingViewModel&) const = default;
};

struct OnlineDriverDialogFailureViewModel {
    QString message;
    bool operator==(const OnlineDriverDialogFailureViewModel&) const = default;
};

// The section of the dialog's family; the other is none.
struct OnlineDriverDialogReadyViewModel {
    OnlineDriverFamily family = OnlineDriverFamily::nvidia;
    std::optional<QString> errorMessage;
    std::optional<OnlineNvidiaDriverSectionViewModel> nvidiaSection;
    std::optional<OnlineRaspberryPiDriverSectionViewModel> raspberryPiSection;
    bool operator==(const OnlineDriverDialogReadyViewModel&) const = default;
};

using OnlineDriverDialogBodyViewModel =
    std::variant<OnlineDriverDialogLoadingViewModel, OnlineDriverDialogFailureViewModel,
                 OnlineDriverDialogReadyViewModel>;

struct OnlineDriverInstallLogViewModel {
    QList<DriverInstallerLogEntry> entries;
    bool running = false;
    bool succeeded = false;
    // The user left the attempt before anything was installed: neither success nor failure.
    bool cancelled = false;
    // Earlier lines of this install no longer kept; an export says so.
    int droppedLines = 0;
    // The package is still being downloaded: nothing has run as root, so the attempt may be left.
    bool cancellable = false;
    // The developer-mode demonstration: nothing is installed, no reboot follows.
    bool demonstration = false;
    // What a support engineer needs first in an exported log: board, choice, release, digest.
    QStringList supportFacts;
    bool operator==(const OnlineDriverInstallLogViewModel&) const = default;
};

struct OnlineDriverDialogViewModel {
    QString title;
    QString iconName;
    bool busy = false;
    bool hasError = false;
    QString confirmLabel;  // "Working" while busy, else "Confirm"
    bool canConfirm = false;
    OnlineDriverDialogBodyViewModel body;
    OnlineDriverInstallLogViewModel installLog;
    int installDialogRequestId = 0;
    // The environment is developer mode's demonstration one: the dialog says so from the start.
    bool demonstration = false;
    bool operator==(const OnlineDriverDialogViewModel&) const = default;
};

// The facts an exported installer log starts with: the board, the chosen model and module, the
// driver release and the package's SHA-256 (what is known of them).
QStringList installerLogSupportFacts(const OnlineDriverDialogState& state);

// The availability message of a resolution.
class DriverResolutionDisplayMapper {
public:
    QString messageFor(const std::optional<DriverResolution>& resolution) const;
};

// Everything the online driver dialog's screens show, from the controller's state.
class OnlineDriverDialogViewModelMapper {
public:
    OnlineDriverDialogViewModel map(const OnlineDriverDialogArgs& args,
                                    const OnlineDriverDialogState& state) const;

private:
    DriverResolutionDisplayMapper display_;
};

// Follows one dialog's controller; holding it keeps the controller alive.
class OnlineDriverDialogViewModelNotifier : public StateNotifier<OnlineDriverDialogViewModel> {
public:
    OnlineDriverDialogViewModelNotifier(std::shared_ptr<OnlineDriverDialogNotifier> controller,
                                        const OnlineDriverDialogViewModelMapper& mapper);

    OnlineDriverDialogNotifier& controller() const { return *controller_; }

private:
    // shared: the controller's auto-dispose handle.
    std::shared_ptr<OnlineDriverDialogNotifier> controller_;
    const OnlineDriverDialogViewModelMapper& mapper_;
};

extern const Provider<const OnlineDriverDialogViewModelMapper> onlineDriverDialogViewModelMapperProvider;
extern const AutoDisposeFamily<OnlineDriverDialogViewModelNotifier, OnlineDriverDialogArgs,
                               OnlineDriverDialogArgsHash>
    onlineDriverDialogViewModelProvider;

}  // namespace zv
