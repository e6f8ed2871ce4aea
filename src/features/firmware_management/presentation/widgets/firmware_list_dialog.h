#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorofwd.h>

#include "features/firmware_management/presentation/view_models/firmware_view_models.h"
#include "presentation/widgets/dialogs/kit_dialog_frame.h"

class QLabel;
class QVBoxLayout;

namespace zv {

class ProviderContainer;

// The catalogue's versions of one firmware kind with the selected version's date and notes, its
// Save As, and the ways to the update dialog.
class FirmwareListDialog : public KitDialogFrame {
    Q_OBJECT
public:
    // Chooses where Save As writes: (context, extensions, start folder, default name) -> path.
    using SavePathChooser =
        std::function<QCoro::Task<std::optional<QString>>(QWidget*, QStringList, QString, QString)>;

    FirmwareListDialog(ProviderContainer& container, FirmwareListDialogParams params,
                       std::optional<QString> currentUvcVersion, QWidget* parent = nullptr);
    ~FirmwareListDialog() override;

    // Opens the dialog over the window of `context`; a press outside closes it.
    static FirmwareListDialog* open(ProviderContainer& container, QWidget* context,
                                    FirmwareListDialogParams params,
                                    std::optional<QString> currentUvcVersion);

    const FirmwareListDialogViewModel& viewModel() const { return viewModel_; }
    const std::optional<QString>& currentUvcVersion() const { return currentUvcVersion_; }
    void setSavePathChooser(SavePathChooser chooser) { chooseSavePath_ = std::move(chooser); }
    QSize sizeHint() const override { return {886, 566}; }

signals:
    void closeRequested();
    // Save As ended: the path written, or the error text shown.
    void saveFinished(bool ok, const QString& pathOrError);

private:
    void render();
    QWidget* buildVersionColumn();
    QWidget* buildDetailColumn();
    QCoro::Task<void> saveAs();
    // Both close this list when the update dialog ends with "OK" after a success.
    QCoro::Task<void> customUpdate();
    QCoro::Task<void> updateToVersion();

    ProviderContainer& container_;
    FirmwareListDialogParams params_;
    std::optional<QString> currentUvcVersion_;
    // shared: the auto-dispose handle of the list's notifier.
    std::shared_ptr<FirmwareListDialogNotifier> notifier_;
    FirmwareListDialogViewModel viewModel_;
    bool rendered_ = false;
    QLabel* title_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QWidget* content_ = nullptr;
    QLabel* saveProgress_ = nullptr;
    bool saving_ = false;
    SavePathChooser chooseSavePath_;
};

}  // namespace zv
