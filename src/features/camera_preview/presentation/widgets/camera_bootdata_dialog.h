#pragma once

#include <memory>

#include <QWidget>

#include <qcoro/qcorofwd.h>

#include "features/camera_preview/presentation/view_models/camera_bootdata_dialog_view_model.h"
#include "presentation/widgets/dialogs/kit_dialog_frame.h"

class QLabel;
class QStackedLayout;
class QTextEdit;

namespace zv {

class BusySpinner;
class ProviderContainer;

// The full bootdata of the main local camera as read-only, selectable text. Loads once, after its
// first frame; reopening it loads again. A route of the root navigator that a press outside does
// not close.
class CameraBootdataDialog : public KitDialogFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 760;
    static constexpr int kHeight = 700;

    explicit CameraBootdataDialog(ProviderContainer& container, QWidget* parent = nullptr);
    ~CameraBootdataDialog() override;

    // Shows the dialog over context's window and completes when it is closed.
    static QCoro::Task<void> show(ProviderContainer& container, QWidget* context);
    // Pushes the dialog and answers it at once (none without a window to show it in).
    static CameraBootdataDialog* open(ProviderContainer& container, QWidget* context);

    const CameraBootdataDialogViewModel& viewModel() const { return viewModel_->state(); }
    CameraBootdataDialogNotifier& notifier() const { return viewModel_->dialog(); }
    // The text box's border colour as drawn now.
    QColor textBorderColor() const;
    void closeDialog();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();

    // shared: this dialog's auto-dispose handle on the view model
    std::shared_ptr<CameraBootdataDialogViewModelNotifier> viewModel_;
    bool refreshScheduled_ = false;
    QStackedLayout* stack_ = nullptr;
    BusySpinner* spinner_ = nullptr;
    QLabel* empty_ = nullptr;
    QTextEdit* text_ = nullptr;
    QColor themeColor_;
};

}  // namespace zv
