#pragma once

#include <vector>

#include <QString>

#include "features/gmsl_link_margin/domain/entities/gmsl_margin_result.h"

namespace zv {

struct GmslMarginBatchState;
struct GmslMarginCameraRow;

// One page of the results dialog: the camera it belongs to and its result. A simulated result is
// marked wherever the page is shown, so a demonstration is never read as a measurement.
struct GmslMarginResultPageViewModel {
    QString devicePath;
    QString label;
    GmslMarginResult result;
    bool isSimulated = false;

    // The tab's text: the label, with " (simulated)" for a simulated result.
    QString tabLabel() const;

    // A row without a result gives an empty result; callers pick rows that have one.
    static GmslMarginResultPageViewModel fromRow(const GmslMarginCameraRow& row);

    friend bool operator==(const GmslMarginResultPageViewModel&,
                           const GmslMarginResultPageViewModel&) = default;
};

struct GmslMarginResultPages {
    std::vector<GmslMarginResultPageViewModel> pages;
    int initialIndex = 0;
};

// The rows that have a result, in row order; the initial page is the active result's camera, else the first.
GmslMarginResultPages gmslMarginResultPagesFromState(const GmslMarginBatchState& state);

}  // namespace zv
