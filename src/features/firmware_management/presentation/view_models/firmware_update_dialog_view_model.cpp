/*
 * Turns the state of a firmware update into the texts, icon and buttons of the update dialog,
 * touching neither widgets nor the camera. describe() words the question for the chosen camera and
 * versions; fromState() takes its result, when there is one, and reads it in the initial status
 * only. Both work from their arguments alone, so the same input gives the same view model. A field
 * that a status does not set keeps its default from the header, and for a button label the empty
 * default means that the button is absent.
 */
#include "features/firmware_management/presentation/view_models/firmware_update_dialog_view_model.h"

#include <QFileInfo>

namespace zv {

namespace {
const QString kRefresh = QStringLiteral("Please select the camera to refresh.");
const QString kUpdateQuestion = QStringLiteral("Are you sure you want to update?");
const QString kUpdateNow = QStringLiteral("Yes, update Now!");
}  // namespace

// The target's name is taken from the first source that has one: the artifact's version, the local
// file's name, then a general phrase. Texts are trimmed first, so a camera name or version of
// blanks counts as missing.
FirmwareUpdateConfirmation FirmwareUpdateConfirmation::describe(
    const QString& cameraName, FirmwareKind kind, const std::optional<QString>& currentVersion,
    const std::optional<FirmwareArtifact>& artifact, const std::optional<QString>& localFilePath) {
    const QString firmware = firmwareKindLabel(kind) + QStringLiteral(" firmware");
    const QString camera =
        cameraName.trimmed().isEmpty() ? QStringLiteral("The camera") : cameraName.trimmed();
    // An absent version becomes the empty string here and is shown as "N/A" in the detail.
    const QString from = currentVersion.value_or(QString()).trimmed();
    const QString version = artifact ? artifact->version.trimmed() : QString();
    QString to = version;
    if (to.isEmpty()) {
        // Only the file name is shown: "/home/u/cam_2.bin" gives "cam_2.bin".
        to = localFilePath && !localFilePath->isEmpty() ? QFileInfo(*localFilePath).fileName()
                                                        : QStringLiteral("the selected firmware");
    }
    FirmwareUpdateConfirmation c;
    // The texts must match exactly after trimming: "1.2.0 " and "1.2.0" ask for a reinstall,
    // "v1.2.0" and "1.2.0" for an update. The check for an empty version keeps two unknown
    // versions from passing as equal; a local file without an artifact is therefore asked as an
    // update.
    if (!version.isEmpty() && version == from) {
        c.isReinstall = true;
        c.message = QStringLiteral("Reinstall ") + version + QLatin1Char('?');
        c.detail = camera + QStringLiteral(" already runs ") + firmware + QLatin1Char(' ') + version +
                   QLatin1Char('.');
        c.primaryLabel = QStringLiteral("Yes, reinstall Now!");
        return c;
    }
    c.message = kUpdateQuestion;
    c.detail = camera + QLatin1Char('\n') + firmware + QLatin1Char(' ') +
               (from.isEmpty() ? QStringLiteral("N/A") : from) + QStringLiteral(" → ") + to;
    c.primaryLabel = kUpdateNow;
    return c;
}

// The switch names each status and has no default, so a compiler can warn when a new status is not
// handled here.
FirmwareUpdateDialogViewModel FirmwareUpdateDialogViewModel::fromState(
    bool developerMode, FirmwareKind kind, const FirmwareUpdateState& state,
    const std::optional<FirmwareUpdateConfirmation>& confirmation) {
    FirmwareUpdateDialogViewModel vm;
    switch (state.status) {
        case FirmwareUpdateStatus::initial:
            vm.icon = FirmwareUpdateDialogIcon::information;
            vm.title = QStringLiteral("Are you sure?");
            vm.message = confirmation ? confirmation->message : kUpdateQuestion;
            vm.detail = confirmation ? confirmation->detail : QString();
            vm.primaryLabel = confirmation ? confirmation->primaryLabel : kUpdateNow;
            vm.secondaryLabel = QStringLiteral("Cancel");
            vm.showsTestModeSwitch = developerMode;
            break;
        case FirmwareUpdateStatus::preparing:
            vm.icon = FirmwareUpdateDialogIcon::progress;
            vm.title = state.message.isEmpty() ? QStringLiteral("Preparing firmware") : state.message;
            // Both button labels stay empty in this status, so the dialog offers neither a button
            // nor a close until the state moves on.
            vm.mayClose = false;
            break;
        case FirmwareUpdateStatus::downloading:
            vm.icon = FirmwareUpdateDialogIcon::progress;
            // Unknown size (-1) and 0 both let the ring turn without a value, while 45 fills it to
            // 0.45. The text below differs: 0 shows "0%", -1 shows none.
            vm.ringValue = state.progress > 0 ? state.progress / 100.0 : -1;
            vm.title = QStringLiteral("Downloading firmware");
            if (state.progress >= 0) vm.message = QString::number(state.progress) + QLatin1Char('%');
            // Nothing is written to the camera yet: the download may be given up.
            vm.secondaryLabel = QStringLiteral("Cancel");
            vm.mayClose = false;
            break;
        case FirmwareUpdateStatus::updating:
            vm.icon = FirmwareUpdateDialogIcon::progress;
            vm.ringValue = state.progress > 0 ? state.progress / 100.0 : -1;
            vm.title = kind == FirmwareKind::uvc ? QStringLiteral("Updating UVC Firmware")
                                                 : QStringLiteral("Updating...");
            vm.message = QString::number(state.progress) + QLatin1Char('%');
            vm.mayClose = false;
            break;
        case FirmwareUpdateStatus::success:
            vm.primaryLabel = QStringLiteral("OK");
            // Tested before the other successes, because the status alone does not tell a failed
            // reset apart. The early break keeps the check icon and "Congrats!" from overwriting
            // the warning.
            if (!state.uvcResetFailure.isEmpty()) {
                // Written, but the bridge did not restart into it: no success to celebrate, and only a
                // replug starts the new firmware. The camera's session is let go on close.
                vm.icon = FirmwareUpdateDialogIcon::warning;
                vm.title = QStringLiteral("Firmware written, reset failed");
                vm.message = firmwareKindLabel(kind) +
                             QStringLiteral(
                                 " firmware was written, but the camera's USB bridge reset after "
                                 "it failed:\n") +
                             state.uvcResetFailure + QLatin1Char('\n') + kUvcResetFailedWayOut;
                vm.warns = true;
                vm.clearsSelectionOnClose = true;
                break;
            }
            vm.icon = FirmwareUpdateDialogIcon::check;
            vm.title = QStringLiteral("Congrats!");
            // Test mode comes before the kind, so a UVC test run neither reports an update nor
            // clears the camera selection.
            if (state.isTestMode) {
                // Nothing was written: the text must not say so.
                vm.message = QStringLiteral("Test mode run completed.\nNo firmware was written.");
            } else if (kind == FirmwareKind::uvc || state.cameraReleased) {
                // For UVC the camera must be selected anew even when cameraReleased is false; for
                // other kinds the flag decides.
                vm.message = QStringLiteral("Updated Successfully!\n") + kRefresh;
                vm.clearsSelectionOnClose = true;
            } else {
                vm.message = QStringLiteral("Updated Successfully!");
            }
            break;
        case FirmwareUpdateStatus::error:
            vm.icon = FirmwareUpdateDialogIcon::cross;
            vm.title = QStringLiteral("Error");
            vm.message = state.message;
            vm.secondaryLabel = QStringLiteral("Cancel");
            if (state.cameraReleased) {
                // The session behind the request is stale: no retry on it.
                vm.message += QLatin1Char('\n') + kRefresh;
                // The primary label stays empty here, which leaves Cancel as the single button.
                vm.clearsSelectionOnClose = true;
            } else {
                vm.primaryLabel = QStringLiteral("Try Again");
            }
            break;
    }
    return vm;
}

}  // namespace zv
