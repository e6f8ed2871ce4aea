#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QWidget>

#include <qcoro/qcorofwd.h>

#include "features/gmsl_link_margin/presentation/view_models/gmsl_margin_batch_view_model.h"
#include "presentation/widgets/dialogs/kit_dialog_frame.h"

class QLabel;

namespace zv {

class ActionButton;
class GmslMarginBatchViewModelNotifier;
class GmslMarginDeviceTable;
class GmslMarginTestRunsDropdown;
class KitLinearProgressBar;
class ProviderContainer;
class ThemedTextButton;

// Opens the results dialog over context with the pages on the page at initialIndex.
using GmslMarginResultsOpener =
    std::function<void(QWidget* context, std::vector<GmslMarginResultPageViewModel> pages, int initialIndex)>;

// The GMSL link-margin tool: pick cameras and the number of test runs, run the batch and follow it.
// A route of the root navigator that neither a press outside nor, while busy, Escape or the close
// button removes. When a batch ends with results it closes itself and opens the results, once.
class GmslMarginBatchDialog : public KitDialogFrame {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 760;
    static constexpr double kMaxHeightShare = 0.78;

    // opener: the results dialog of the tool unless given.
    GmslMarginBatchDialog(ProviderContainer& container, GmslMarginResultsOpener opener = {},
                          QWidget* parent = nullptr);
    // Over a given view model (tests).
    GmslMarginBatchDialog(std::shared_ptr<GmslMarginBatchViewModelNotifier> viewModel,
                          GmslMarginResultsOpener opener, QWidget* parent = nullptr);
    ~GmslMarginBatchDialog() override;

    // Shows the dialog over context's window; completes when it is closed.
    static QCoro::Task<void> show(ProviderContainer& container, QWidget* context);
    // Pushes the dialog and answers it at once (none without a window to show it in).
    static GmslMarginBatchDialog* open(std::shared_ptr<GmslMarginBatchViewModelNotifier> viewModel,
                                       GmslMarginResultsOpener opener, QWidget* context);

    const GmslMarginBatchViewModel& viewModel() const { return viewModel_; }
    bool hasHandedOff() const { return handedOff_; }
    // Refused while busy.
    bool mayClose() const { return !viewModel_.busy; }
    void closeDialog();

    QSize sizeHint() const override;

    ActionButton* closeButton() const { return close_; }
    ThemedTextButton* runButton() const { return run_; }
    GmslMarginTestRunsDropdown* runsDropdown() const { return runs_; }
    GmslMarginDeviceTable* deviceTable() const { return table_; }
    QLabel* progressLabel() const { return progressLabel_; }
    KitLinearProgressBar* progressBar() const { return progressBar_; }
    QLabel* errorLabel() const { return error_; }
    QLabel* emptyLabel() const { return empty_; }

private:
    void applyViewModel(const GmslMarginBatchViewModel& next);
    void handOffIfDone(const GmslMarginBatchState& state);

    // shared: the view model's auto-dispose handle, which keeps the tool alive while shown.
    std::shared_ptr<GmslMarginBatchViewModelNotifier> vm_;
    GmslMarginResultsOpener opener_;
    GmslMarginBatchViewModel viewModel_;
    bool handedOff_ = false;
    ActionButton* close_ = nullptr;
    ThemedTextButton* run_ = nullptr;
    GmslMarginTestRunsDropdown* runs_ = nullptr;
    GmslMarginDeviceTable* table_ = nullptr;
    QWidget* body_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    KitLinearProgressBar* progressBar_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* empty_ = nullptr;
};

}  // namespace zv
