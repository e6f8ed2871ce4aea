/*
 * Turns the batch's camera rows into the pages of the results dialog and picks the page shown
 * first. Rows without a result are dropped before fromRow() copies the rest, so its empty-result
 * fallback is not reached from here.
 */
#include "features/gmsl_link_margin/presentation/view_models/gmsl_margin_result_page_view_model.h"

#include "features/gmsl_link_margin/presentation/state/gmsl_margin_batch_state.h"

namespace zv {

QString GmslMarginResultPageViewModel::tabLabel() const {
    return isSimulated ? label + gmsl_margin_row_texts::kSimulatedSuffix : label;
}

GmslMarginResultPageViewModel GmslMarginResultPageViewModel::fromRow(const GmslMarginCameraRow& row) {
    GmslMarginResultPageViewModel page;
    page.devicePath = row.devicePath;
    const QString name = row.deviceName.trimmed();
    // A blank name falls back to the row's number counted from one: index 0 reads "Camera 1".
    page.label = name.isEmpty() ? QStringLiteral("Camera %1").arg(row.index + 1) : name;
    page.result = row.result.value_or(GmslMarginResult{});
    page.isSimulated = row.isSimulatedResult;
    return page;
}

GmslMarginResultPages gmslMarginResultPagesFromState(const GmslMarginBatchState& state) {
    GmslMarginResultPages out;
    for (const auto& row : state.rows) {
        if (!row.result) continue;
        out.pages.push_back(GmslMarginResultPageViewModel::fromRow(row));
    }
    if (state.activeResultDevicePath) {
        // The index counts pages, not rows: with results only in rows 0 and 2, the camera of row 2
        // opens page 1. Without a match it stays 0.
        for (int i = 0; i < static_cast<int>(out.pages.size()); ++i) {
            if (out.pages[static_cast<std::size_t>(i)].devicePath == *state.activeResultDevicePath) {
                out.initialIndex = i;
                break;
            }
        }
    }
    return out;
}

}  // namespace zv
