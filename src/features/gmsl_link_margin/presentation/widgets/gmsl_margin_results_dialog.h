#pragma once

#include <vector>

#include <QWidget>

#include <qcoro/qcorofwd.h>

#include "features/gmsl_link_margin/presentation/view_models/gmsl_margin_result_page_view_model.h"

namespace zv {

class ProviderContainer;

// Shows the results dialog over context's window on the page initialIndex (clamped) and completes
// when it is closed (OK, the close button or the route popped).
QCoro::Task<void> showGmslMarginResultsDialog(ProviderContainer& container, QWidget* context,
                                              std::vector<GmslMarginResultPageViewModel> pages, int initialIndex);

}  // namespace zv
