/*
 * Holds the values that the firmware information panel and the version list dialog draw, apart
 * from the widgets themselves. The fromState() functions build them from the notifiers' states.
 * Equality covers all fields, so a widget can skip a redraw when a new state leads to the same
 * picture.
 */
#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "features/firmware_management/presentation/providers/firmware_information_notifier.h"
#include "features/firmware_management/presentation/providers/firmware_list_dialog_notifier.h"

namespace zv {

struct FirmwareRowViewModel {
    QString label;
    QString shownVersion;    // the current text, followed by " (latest)" when it is the latest
    QString currentVersion;  // the current text alone (what the dialogs are given)
    bool isUpdateAvailable = false;
    bool hasLatest = false;
    FirmwareKind kind = FirmwareKind::uvc;
    friend bool operator==(const FirmwareRowViewModel&, const FirmwareRowViewModel&) = default;
};

struct FirmwareInformationViewModel {
    bool isLoading = false;
    // True by default, so a view model that was never filled shows the no-data text instead of an
    // empty list.
    bool hasNoData = true;
    // Set for a failure only; without it the panel uses its own text for the no-data case.
    std::optional<QString> message;
    QList<FirmwareRowViewModel> rows;

    static FirmwareInformationViewModel fromState(const FirmwareInformationState& state);
    friend bool operator==(const FirmwareInformationViewModel&,
                           const FirmwareInformationViewModel&) = default;
};

struct FirmwareVersionRowViewModel {
    FirmwareVersion version;
    QString label;  // "<version>[ (beta)][ (current)]"
    bool isSelected = false;
    friend bool operator==(const FirmwareVersionRowViewModel&, const FirmwareVersionRowViewModel&) = default;
};

struct FirmwareListDialogViewModel {
    bool isLoading = false;
    std::optional<QString> errorMessage;
    QList<FirmwareVersionRowViewModel> versionRows;
    // Empty until the selected version's detail is there and lists at least one artifact.
    std::optional<FirmwareArtifact> selectedArtifact;
    bool isDetailLoading = false;
    std::optional<QString> detailError;
    QString title;

    // Needs an address to download from, so an artifact with an empty url does not qualify.
    bool canSaveAs() const { return selectedArtifact && !selectedArtifact->url.isEmpty(); }
    // "YYYY-MM-DD", or "N/A" without an artifact or a date.
    QString releaseDateText() const;

    static FirmwareListDialogViewModel fromState(const QString& currentVersion, FirmwareKind kind,
                                                 const FirmwareListDialogState& state);
    friend bool operator==(const FirmwareListDialogViewModel&, const FirmwareListDialogViewModel&) = default;
};

}  // namespace zv
