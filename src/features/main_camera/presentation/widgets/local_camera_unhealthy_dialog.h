#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include "presentation/widgets/dialogs/kit_dialog_frame.h"

class QLabel;

namespace zv {

// "Camera Unhealthy": the named camera stopped answering and was released; the user reconnects it.
class LocalCameraUnhealthyDialog : public KitDialogFrame {
    Q_OBJECT
public:
    static constexpr int kPanelWidth = 520;

    explicit LocalCameraUnhealthyDialog(const QString& cameraName, QWidget* parent = nullptr);

    using QWidget::show;
    // Opens the dialog as a route that a press outside closes; completes when it is closed.
    static QCoro::Task<void> show(QWidget* context, QString cameraName);

    static QString messageFor(const QString& cameraName);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void close();

    QWidget* closeButton_ = nullptr;
};

}  // namespace zv
