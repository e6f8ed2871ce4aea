#pragma once

#include <memory>

#include <QWidget>

#include <qcoro/qcorotask.h>

#include "presentation/widgets/dialogs/kit_dialog_frame.h"

class QLabel;

namespace zv {

class ProviderContainer;
class QuorbelDeviceScanNotifier;
class WatchToken;

// "No Camera Detected": waits for a camera to turn up, then hands over, once, to the selection
// dialog. While open it keeps discovery polling.
class NoCameraDialog : public KitDialogFrame {
    Q_OBJECT
public:
    static constexpr int kPanelWidth = 640;
    static constexpr int kPanelHeight = 460;

    explicit NoCameraDialog(ProviderContainer& container, QWidget* parent = nullptr);
    ~NoCameraDialog() override;

    using QWidget::show;
    // Opens the dialog as a route that a press outside closes; completes when it is closed.
    static QCoro::Task<void> show(ProviderContainer* container, QWidget* context);

    // What "Need help?" does.
    void openHelpPage();
    QSize sizeHint() const override { return {kPanelWidth, kPanelHeight}; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void onScan();
    void placeOverlays();

    ProviderContainer& container_;
    QuorbelDeviceScanNotifier& scan_;
    std::unique_ptr<WatchToken> scanWatch_;
    QWidget* closeButton_ = nullptr;
    QWidget* logo_ = nullptr;
    bool refreshed_ = false;
    bool handedOver_ = false;
};

}  // namespace zv
