#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QWidget>

#include <qcoro/qcorofwd.h>

#include "features/firmware_management/domain/entities/firmware_update.h"
#include "features/firmware_management/presentation/view_models/firmware_update_dialog_view_model.h"
#include "presentation/widgets/dialogs/kit_dialog_frame.h"

class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace zv {

class ProviderContainer;
class FirmwareUpdateStatusIcon;
class ThemedTextButton;

// Confirms and runs a firmware update of the main preview camera.
class FirmwareUpdateDialog : public KitDialogFrame {
    Q_OBJECT
public:
    // currentVersion: the camera's version of this kind, named by the confirmation.
    FirmwareUpdateDialog(ProviderContainer& container, FirmwareLocalCameraContext camera, FirmwareKind kind,
                         std::optional<QString> currentUvcVersion, std::optional<FirmwareArtifact> artifact,
                         std::optional<QString> localFilePath,
                         const std::optional<QString>& currentVersion = std::nullopt,
                         QWidget* parent = nullptr);
    ~FirmwareUpdateDialog() override;

    // Opens the dialog over the window of context: true when closed with "OK" after a success,
    // false otherwise. A press outside does not close it.
    static QCoro::Task<bool> show(ProviderContainer& container, QWidget* context,
                                  FirmwareLocalCameraContext camera, FirmwareKind kind,
                                  std::optional<QString> currentUvcVersion,
                                  std::optional<FirmwareArtifact> artifact = std::nullopt,
                                  std::optional<QString> localFilePath = std::nullopt,
                                  std::optional<QString> currentVersion = std::nullopt);

    const FirmwareUpdateDialogViewModel& viewModel() const { return viewModel_; }
    const FirmwareUpdateConfirmation& confirmation() const { return confirmation_; }
    FirmwareUpdateRequest request() const;
    QSize sizeHint() const override;

signals:
    void closeRequested(bool result);

private:
    void render();
    // The title in the warning colour while the outcome warns, else in the dialog's title colour.
    void paintTitle(const ThemeColors& colors);
    void confirm();
    void close(bool result);

    ProviderContainer& container_;
    FirmwareLocalCameraContext camera_;
    FirmwareKind kind_;
    std::optional<QString> currentUvcVersion_;
    std::optional<FirmwareArtifact> artifact_;
    std::optional<QString> localFilePath_;
    FirmwareUpdateConfirmation confirmation_;
    // shared: the auto-dispose handle that keeps the update's notifier while the dialog shows it.
    std::shared_ptr<FirmwareUpdateNotifier> notifier_;
    FirmwareUpdateDialogViewModel viewModel_;
    bool rendered_ = false;
    FirmwareUpdateStatusIcon* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* detail_ = nullptr;
    ThemedTextButton* confirm_ = nullptr;
    ThemedTextButton* retry_ = nullptr;
    ThemedTextButton* ok_ = nullptr;
    ThemedTextButton* cancel_ = nullptr;
    QCheckBox* testMode_ = nullptr;
};

// The dialog's status: an information mark, a progress ring (turning while it has no value), a
// check mark or a cross.
class FirmwareUpdateStatusIcon : public QWidget {
    Q_OBJECT
public:
    explicit FirmwareUpdateStatusIcon(QWidget* parent = nullptr);
    void setIcon(FirmwareUpdateDialogIcon icon, double ringValue);
    QSize sizeHint() const override { return {89, 89}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FirmwareUpdateDialogIcon icon_ = FirmwareUpdateDialogIcon::information;
    double value_ = -1;
    int angle_ = 0;
    class QTimer* spin_ = nullptr;
};

}  // namespace zv
