#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "features/os_profile/presentation/widgets/save_profile_dialog.h"
#include "presentation/widgets/dialogs/kit_dialog_frame.h"

class QLabel;
class QHBoxLayout;

namespace zv {

class ActionButton;
class ProfileExportCameraNotifier;
class ProfileNotifier;
class ThemedDropdown;
class ThemedTextButton;
struct CompleteProfile;

// The save dialog as the export dialog opens it: (view context, profile name) to the chosen target.
struct ExportProfileSaveDialog {
    std::function<QCoro::Task<std::optional<SaveProfileResult>>(QWidget*, QString)> show;
};
// SaveProfileDialog::show.
extern const Provider<ExportProfileSaveDialog> exportProfileSaveDialogProvider;

// "Export Profile": the current camera's host profiles in a drop-down; Export writes the chosen
// complete profile to a file picked in the save dialog. Closes by itself only after a successful
// export; a press outside never closes it.
class ExportProfileDialog : public KitDialogFrame {
    Q_OBJECT
public:
    static inline const QString kLogTag = QStringLiteral("ExportProfileDialog");
    static constexpr int kWidth = 620;

    explicit ExportProfileDialog(ProviderContainer& container, QWidget* parent = nullptr);
    ~ExportProfileDialog() override;

    // Shows the dialog over context's window and completes when it is closed.
    static QCoro::Task<void> show(ProviderContainer& container, QWidget* context);

    // path unchanged when it ends in ".json" in any case, else with ".json" appended.
    static QString ensureJsonExtension(const QString& path);

    bool isExporting() const { return exporting_; }
    std::optional<int> selectedIndex() const { return selectedIndex_; }
    // The text of the disabled row, empty while the profiles can be chosen.
    QString statusText() const;
    ThemedDropdown* dropdown() const { return dropdown_; }
    ThemedTextButton* exportButton() const { return export_; }
    ActionButton* closeButton() const { return close_; }

    // What pressing Export does.
    void handleExport();

private:
    static QCoro::Task<void> performExport(QPointer<ExportProfileDialog> self, int index,
                                           ExportProfileSaveDialog* saveDialog);
    void executeExport(const CompleteProfile& profile, const QString& path);
    bool isShown() const;
    bool canExport() const;
    void rebuild();
    void select(int index);
    void closeDialog();

    ProfileExportCameraNotifier& camera_;
    ProfileNotifier& profiles_;
    ExportProfileSaveDialog& saveDialog_;
    std::optional<int> selectedIndex_;
    bool exporting_ = false;
    ActionButton* close_ = nullptr;
    QLabel* status_ = nullptr;
    ThemedDropdown* dropdown_ = nullptr;
    ThemedTextButton* export_ = nullptr;
};

}  // namespace zv
