#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "presentation/widgets/dialogs/kit_dialog_frame.h"

class QLabel;
class QVBoxLayout;

namespace zv {

class ActionButton;
class KitCheckBox;
class LocalCameraSelectionDialogNotifier;
class LocalCameraSelectionDialogViewModelNotifier;
class ProviderContainer;
struct LocalCameraSelectionDialogViewModel;

// "Camera Selection": the discovered cameras, eight to a page, one click makes one the main camera.
// When discovery ends without a camera it hands over, once, to the no-camera dialog.
class CameraSelectionDialog : public KitDialogFrame {
    Q_OBJECT
public:
    static constexpr int kPanelWidth = 1080;
    static constexpr int kPanelHeight = 620;
    static constexpr int kArrowWidth = 50;

    explicit CameraSelectionDialog(ProviderContainer& container, QWidget* parent = nullptr);
    ~CameraSelectionDialog() override;

    using QWidget::show;
    // Opens the dialog as a route that a press outside closes; completes when it is closed.
    static QCoro::Task<void> show(ProviderContainer* container, QWidget* context);

    const LocalCameraSelectionDialogViewModel& viewModel() const;
    QSize sizeHint() const override { return {kPanelWidth, kPanelHeight}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply(const LocalCameraSelectionDialogViewModel& vm);
    void rebuildTitleBar(bool trailingSpacer);
    QWidget* buildCentre(const LocalCameraSelectionDialogViewModel& vm);
    void maybeHandOver(const LocalCameraSelectionDialogViewModel& vm);
    bool isClosed() const;
    void placeOverlays();
    // The selection lives for the whole run, longer than the choice it is asked to make.
    static QCoro::Task<> choose(QPointer<CameraSelectionDialog> self,
                                LocalCameraSelectionDialogNotifier* selection, QString devicePath);

    ProviderContainer& container_;
    LocalCameraSelectionDialogNotifier& selection_;
    // shared: every open selection dialog holds the one view model
    std::shared_ptr<LocalCameraSelectionDialogViewModelNotifier> viewModel_;
    QVBoxLayout* column_ = nullptr;
    QWidget* titleBar_ = nullptr;
    bool titleBarSpacer_ = false;
    QWidget* centreSlot_ = nullptr;
    QWidget* centre_ = nullptr;
    KitCheckBox* dontShowBox_ = nullptr;
    ActionButton* backArrow_ = nullptr;
    ActionButton* forwardArrow_ = nullptr;
    QWidget* logo_ = nullptr;
    bool redirectedToNoCamera_ = false;
};

}  // namespace zv
