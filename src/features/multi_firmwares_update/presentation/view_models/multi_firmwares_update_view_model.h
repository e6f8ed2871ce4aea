#pragma once

#include <optional>

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include "features/firmware_management/domain/entities/firmware_records.h"
#include "features/multi_firmwares_update/presentation/state/multi_firmwares_update_state.h"
#include "presentation/widgets/common/kit_tristate_checkbox.h"

namespace zv {

// Colour of a row's status text and bar.
enum class MultiFirmwareStatusTone { success, warning, failure, disabled, noUpdateNeeded };
// Colour of the overall status dot.
// completedWithFailures: every task ran, but a step after a flash failed (a bridge reset, reading the
// camera again).
enum class MultiFirmwareProgressTone { idle, running, completed, completedWithFailures, failed };
// The header check box: unchecked, mixed or checked.
using MultiFirmwareSelectionValue = KitCheckValue;

QColor multiFirmwareStatusToneColor(MultiFirmwareStatusTone tone);
// The running tone takes the theme's button colour.
QColor multiFirmwareProgressToneColor(MultiFirmwareProgressTone tone, const QColor& themeButtonColor);

struct MultiFirmwareToolbarViewModel {
    int selectedCount = 0;
    int updatableCount = 0;
    bool selectAllAllowed = false;
    bool clearAllowed = false;
    bool startAllowed = false;
    bool busy = false;

    static MultiFirmwareToolbarViewModel fromState(const MultiFirmwaresUpdateState& state);

    MultiFirmwareSelectionValue selectionValue() const;
    bool shouldClearSelection() const;
    QString primaryActionLabel() const;
    QString primaryActionSemanticLabel() const;

    friend bool operator==(const MultiFirmwareToolbarViewModel&,
                           const MultiFirmwareToolbarViewModel&) = default;
};

struct MultiFirmwareProgressViewModel {
    QString label;
    double fraction = 0;
    MultiFirmwareProgressTone tone = MultiFirmwareProgressTone::idle;

    static MultiFirmwareProgressViewModel fromState(const MultiFirmwaresUpdateState& state);

    friend bool operator==(const MultiFirmwareProgressViewModel&,
                           const MultiFirmwareProgressViewModel&) = default;
};

struct MultiFirmwareTargetViewModel {
    QString devicePath;
    MultiFirmwareTargetSlot slot = MultiFirmwareTargetSlot::uvc;
    QString slotLabel;
    QString semanticLabel;
    bool supported = false;
    QString currentVersion;
    bool pendingTask = false;
    QStringList optionLabels;
    std::optional<int> selectedIndex;
    QString selectedLabel;
    QString hintText;
    bool locked = true;
    bool busy = false;
    QString taskStatusLabel;

    static MultiFirmwareTargetViewModel fromRow(bool busy, const MultiFirmwareCameraRow& row,
                                                MultiFirmwareTargetSlot slot);

    friend bool operator==(const MultiFirmwareTargetViewModel&,
                           const MultiFirmwareTargetViewModel&) = default;
};

struct MultiFirmwareCameraRowViewModel {
    QString deviceName;
    QString devicePath;
    QString interfaceLabel;
    std::optional<QString> interfaceIconName;
    bool selected = false;
    bool checkboxEnabled = false;
    QList<MultiFirmwareTargetViewModel> targets;  // the UVC slot, then the sensor slot
    QString statusLabel;
    double progressFraction = 0;
    MultiFirmwareStatusTone statusTone = MultiFirmwareStatusTone::success;

    static MultiFirmwareCameraRowViewModel fromRow(bool busy, bool selected,
                                                   const MultiFirmwareCameraRow& row);

    friend bool operator==(const MultiFirmwareCameraRowViewModel&,
                           const MultiFirmwareCameraRowViewModel&) = default;
};

struct MultiFirmwaresUpdateViewModel {
    MultiFirmwareToolbarViewModel toolbar;
    MultiFirmwareProgressViewModel progress;
    QList<MultiFirmwareCameraRowViewModel> rows;
    std::optional<QString> emptyMessage;
    std::optional<QString> errorMessage;

    static MultiFirmwaresUpdateViewModel fromState(const MultiFirmwaresUpdateState& state);
    bool hasRows() const { return !rows.isEmpty(); }

    friend bool operator==(const MultiFirmwaresUpdateViewModel&,
                           const MultiFirmwaresUpdateViewModel&) = default;
};

// The offered version the row starts from and " (latest)" marks: the highest comparable one, as the
// initial target is chosen, so that the mark and the pre-selection agree.
std::optional<int> multiFirmwareLatestIndex(const QList<FirmwareVersion>& versions);
// "1.2.0", "1.3.0 (latest)", "1.4.0-rc (beta)".
QString multiFirmwareVersionLabel(const FirmwareVersion& version, const QList<FirmwareVersion>& offered);
// The version equal to the chosen target, else the latest.
std::optional<int> multiFirmwareSelectedIndex(const QList<FirmwareVersion>& versions,
                                              const std::optional<FirmwareVersion>& target);

}  // namespace zv
