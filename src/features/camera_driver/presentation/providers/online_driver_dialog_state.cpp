/*
 * Backs the online driver dialog with plain value types: a hash for the key that tells dialogs
 * apart, and functions that derive one dialog state from another. No state is edited in place;
 * each change copies the current one, alters the copy and returns it. The phase decides whether
 * the dialog counts as busy, and that in turn blocks confirming.
 */
#include "features/camera_driver/presentation/providers/online_driver_dialog_state.h"

#include <QHash>

namespace zv {

// Mixes in the same three fields that the defaulted equality compares, so equal keys hash alike.
// Multiplying by 31 between fields makes their order count: swapping title and icon name normally
// gives another hash.
std::size_t OnlineDriverDialogArgsHash::operator()(const OnlineDriverDialogArgs& args) const {
    std::size_t h = static_cast<std::size_t>(args.family);
    h = h * 31 + qHash(args.title);
    return h * 31 + qHash(args.iconName);
}

bool isBusyOnlineDriverDialogPhase(OnlineDriverDialogPhase phase) {
    switch (phase) {
        case OnlineDriverDialogPhase::loading:
        case OnlineDriverDialogPhase::resolving:
        case OnlineDriverDialogPhase::preparing:
        case OnlineDriverDialogPhase::installing:
            return true;
        case OnlineDriverDialogPhase::ready:
        case OnlineDriverDialogPhase::success:
        case OnlineDriverDialogPhase::failure:
            return false;
    }
    // Reached only by a value outside the enum; the switch has no default, so compilers that check
    // enum switches can report an unhandled phase.
    return false;
}

OnlineDriverDialogState OnlineDriverDialogState::initial(OnlineDriverFamily family) {
    OnlineDriverDialogState s;
    s.family = family;
    return s;
}

OnlineDriverDialogState OnlineDriverDialogState::copyWith(Changes c) const {
    // Each test asks whether a value is present, not whether it is truthy, so a given false, 0 or
    // empty list does replace the old one. The log cap is not applied here; callers pass a list
    // already cut to size.
    OnlineDriverDialogState s = *this;
    if (c.environment) s.environment = std::move(c.environment);
    if (c.catalog) s.catalog = std::move(c.catalog);
    if (c.resolution) s.resolution = std::move(c.resolution);
    if (c.phase) s.phase = *c.phase;
    if (c.selection) s.selection = *c.selection;
    if (c.showRaspberryPiAdvancedOptions)
        s.showRaspberryPiAdvancedOptions = *c.showRaspberryPiAdvancedOptions;
    if (c.errorMessage) s.errorMessage = std::move(c.errorMessage);
    if (c.installerLogs) s.installerLogs = std::move(*c.installerLogs);
    if (c.installerRunning) s.installerRunning = *c.installerRunning;
    if (c.installerSucceeded) s.installerSucceeded = *c.installerSucceeded;
    if (c.installerCancelled) s.installerCancelled = *c.installerCancelled;
    if (c.installDialogRequestId) s.installDialogRequestId = *c.installDialogRequestId;
    if (c.droppedInstallerLogLines) s.droppedInstallerLogLines = *c.droppedInstallerLogLines;
    return s;
}

OnlineDriverDialogState OnlineDriverDialogState::withoutError() const {
    OnlineDriverDialogState s = *this;
    s.errorMessage.reset();
    return s;
}

OnlineDriverDialogState OnlineDriverDialogState::withoutResolution() const {
    OnlineDriverDialogState s = *this;
    s.resolution.reset();
    return s;
}

bool OnlineDriverDialogState::canConfirm() const {
    // The presence test must come before the dereference, since a fresh state has no resolution.
    return !isBusy() && resolution && resolution->canInstall();
}

}  // namespace zv
