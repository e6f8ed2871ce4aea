#pragma once

#include <vector>

#include <QWidget>

#include <qcoro/qcorofwd.h>

#include "features/gmsl_link_margin/presentation/view_models/gmsl_margin_result_page_view_model.h"
#include "presentation/widgets/dialogs/kit_dialog_frame.h"

class QScrollArea;

namespace zv {

class GmslMarginResultChart;
class ProviderContainer;

// The results of the last batch, one tab per tested camera. A route of the root navigator that a
// press outside does not close; OK and the close button do. The pages are fixed when it opens.
class GmslMarginResultsDialog : public KitDialogFrame {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 760;
    static constexpr double kMaxHeightShare = 0.78;

    GmslMarginResultsDialog(std::vector<GmslMarginResultPageViewModel> pages, int initialIndex,
                            QWidget* parent = nullptr);

    // Pushes the dialog over context's window and answers it at once (none without a window).
    static GmslMarginResultsDialog* open(QWidget* context, std::vector<GmslMarginResultPageViewModel> pages,
                                         int initialIndex);

    const std::vector<GmslMarginResultPageViewModel>& pages() const { return pages_; }
    int selectedIndex() const { return selectedIndex_; }
    void selectPage(int index);
    GmslMarginResultChart* chart() const { return chart_; }
    void closeDialog();

    QSize sizeHint() const override;

private:
    std::vector<GmslMarginResultPageViewModel> pages_;
    int selectedIndex_ = 0;
    QScrollArea* scroll_ = nullptr;
    GmslMarginResultChart* chart_ = nullptr;
};

// Shows the results dialog over context's window on the page initialIndex (clamped) and completes
// when it is closed (OK, the close button or the route popped).
QCoro::Task<void> showGmslMarginResultsDialog(ProviderContainer& container, QWidget* context,
                                              std::vector<GmslMarginResultPageViewModel> pages,
                                              int initialIndex);

}  // namespace zv
