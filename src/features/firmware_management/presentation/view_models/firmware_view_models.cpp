/*
 * Maps the states of the firmware information panel and of the version list dialog to plain values
 * that widgets can draw and compare. Each fromState() starts from the header's defaults and fills
 * in what the state provides, so the defaults are part of the result. Version texts are decorated
 * for display here, and the undecorated version is kept beside them for further use.
 */
#include "features/firmware_management/presentation/view_models/firmware_view_models.h"

namespace zv {

FirmwareInformationViewModel FirmwareInformationViewModel::fromState(const FirmwareInformationState& state) {
    FirmwareInformationViewModel vm;
    switch (state.status) {
        case FirmwareInformationStatus::initial:
        case FirmwareInformationStatus::noCamera:
            // Keeps hasNoData true and message empty, which lets the panel show its own request to
            // select a camera.
            break;
        case FirmwareInformationStatus::loading:
            vm.isLoading = true;
            vm.hasNoData = false;
            break;
        case FirmwareInformationStatus::ready:
            // A ready state without information is read as an empty list and ends as hasNoData,
            // like one with no rows.
            for (const FirmwareRow& row :
                 state.information ? state.information->rows : QList<FirmwareRow>{}) {
                vm.rows << FirmwareRowViewModel{row.label,
                                                row.isCurrentLatest
                                                    ? row.currentVersion + QStringLiteral(" (latest)")
                                                    : row.currentVersion,
                                                row.currentVersion,
                                                row.isUpdateAvailable,
                                                row.hasLatest,
                                                row.kind};
            }
            vm.hasNoData = vm.rows.isEmpty();
            break;
        case FirmwareInformationStatus::error:
            // hasNoData stays true, since the panel shows the message in its no-data branch.
            vm.message = QString::fromLatin1(FirmwareInformationNotifier::kUnavailable);
            break;
    }
    return vm;
}

QString FirmwareListDialogViewModel::releaseDateText() const {
    if (!selectedArtifact || !selectedArtifact->releaseDate) return QStringLiteral("N/A");
    return selectedArtifact->releaseDate->date().toString(QStringLiteral("yyyy-MM-dd"));
}

FirmwareListDialogViewModel FirmwareListDialogViewModel::fromState(const QString& currentVersion,
                                                                   FirmwareKind kind,
                                                                   const FirmwareListDialogState& state) {
    FirmwareListDialogViewModel vm;
    vm.title = firmwareKindLabel(kind) + QStringLiteral(" Firmware Update");
    vm.isLoading = state.status == FirmwareListDialogStatus::loading;
    // The state's message is passed on in the error status only; in other statuses errorMessage
    // stays unset.
    if (state.status == FirmwareListDialogStatus::error) vm.errorMessage = state.message;
    const QString current = currentVersion.trimmed();
    for (const FirmwareVersion& v : state.versions) {
        QStringList parts{v.version};
        if (v.channel == FirmwareChannel::beta) parts << QStringLiteral("(beta)");
        // Both sides are trimmed for the comparison, but the label keeps the version as delivered.
        // A beta that the camera runs reads "1.4.0 (beta) (current)".
        if (v.version.trimmed() == current) parts << QStringLiteral("(current)");
        vm.versionRows << FirmwareVersionRowViewModel{v, parts.join(QLatin1Char(' ')),
                                                      state.selectedVersion && *state.selectedVersion == v};
    }
    if (state.selectedDetail && !state.selectedDetail->artifacts.isEmpty()) {
        // Further artifacts of the version are not offered: the date, canSaveAs() and the dialog's
        // artifact all come from the first.
        vm.selectedArtifact = state.selectedDetail->artifacts.first();
    }
    vm.isDetailLoading = state.detailLoading;
    vm.detailError = state.detailError;
    return vm;
}

}  // namespace zv
