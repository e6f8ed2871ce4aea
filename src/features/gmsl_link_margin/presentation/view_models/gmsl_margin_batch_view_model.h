#pragma once

#include <optional>
#include <vector>

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include "features/gmsl_link_margin/presentation/state/gmsl_margin_batch_state.h"
#include "features/gmsl_link_margin/presentation/view_models/gmsl_margin_result_page_view_model.h"
#include "presentation/widgets/common/kit_tristate_checkbox.h"

namespace zv {

// Colour of a row's status text and bar.
enum class GmslMarginStatusTone { success, warning, failure, disabled };

QColor gmslMarginStatusToneColor(GmslMarginStatusTone tone);

// The discovery or a batch is preparing or running: selection, options and closing wait.
bool gmslMarginIsBusy(const GmslMarginBatchState& state);

struct GmslMarginToolbarViewModel {
    // Every selected path counts, runnable or not.
    int selectedCount = 0;
    int runnableCount = 0;
    QStringList runCountOptions;
    int selectedRunCountIndex = 0;
    bool selectAllAllowed = false;
    bool clearAllowed = false;
    bool runAllowed = false;
    bool runsEditable = false;

    static GmslMarginToolbarViewModel fromState(const GmslMarginBatchState& state);

    KitCheckValue selectionValue() const;
    // The header check box clears rather than selects all.
    bool shouldClearSelection() const { return runnableCount > 0 && selectedCount >= runnableCount; }

    friend bool operator==(const GmslMarginToolbarViewModel&, const GmslMarginToolbarViewModel&) = default;
};

struct GmslMarginProgressViewModel {
    QString label;
    double fraction = 0;

    static GmslMarginProgressViewModel fromState(const GmslMarginBatchState& state);
    // "33%" for a third.
    QString accessibilityValue() const;

    friend bool operator==(const GmslMarginProgressViewModel&, const GmslMarginProgressViewModel&) = default;
};

struct GmslMarginCameraRowViewModel {
    QString deviceName;
    QString devicePath;
    QString interfaceLabel;
    bool selected = false;
    bool checkboxEnabled = false;
    QString statusLabel;
    double progressFraction = 0;
    GmslMarginStatusTone statusTone = GmslMarginStatusTone::success;
    // A demonstration camera or a simulated result: never to be read as a measurement.
    bool isSimulated = false;

    static GmslMarginCameraRowViewModel fromRow(bool busy, bool selected, const GmslMarginCameraRow& row);

    friend bool operator==(const GmslMarginCameraRowViewModel&,
                           const GmslMarginCameraRowViewModel&) = default;
};

struct GmslMarginBatchViewModel {
    GmslMarginToolbarViewModel toolbar;
    GmslMarginProgressViewModel progress;
    QList<GmslMarginCameraRowViewModel> rows;
    std::vector<GmslMarginResultPageViewModel> resultPages;
    int selectedResultIndex = 0;
    std::optional<QString> emptyMessage;
    std::optional<QString> errorMessage;
    bool busy = false;

    static GmslMarginBatchViewModel fromState(const GmslMarginBatchState& state);
    bool hasRows() const { return !rows.isEmpty(); }
    bool hasResults() const { return !resultPages.empty(); }

    friend bool operator==(const GmslMarginBatchViewModel&, const GmslMarginBatchViewModel&) = default;
};

// "USB", "MIPI", "-" without a type, else the SDK's own name of the type.
QString gmslMarginInterfaceLabel(const std::optional<ZnCameraInterfaceType>& type);

}  // namespace zv
