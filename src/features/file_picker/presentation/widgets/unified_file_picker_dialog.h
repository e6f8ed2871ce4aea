#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QFrame>
#include <QString>

#include "features/file_picker/domain/entities/directory_navigation_params.h"
#include "features/file_picker/domain/entities/file_navigation_params.h"
#include "features/file_picker/domain/entities/file_picker_dialog_config.h"
#include "features/file_picker/domain/entities/file_system_entry.h"
#include "presentation/theme/theme_colors.h"
#include "presentation/widgets/dialogs/kit_dialog_frame.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class QToolButton;

namespace zv {

class BusySpinner;
class ThemedTextButton;
class DirectoryNavigationNotifier;
class FileNavigationNotifier;
class ProviderContainer;

// The application's one file and folder dialog, in the mode of its config. It watches the
// navigation notifier of its own fresh keys, so nothing of a closed dialog is remembered.
class UnifiedFilePickerDialog : public KitDialogFrame {
    Q_OBJECT
public:
    UnifiedFilePickerDialog(ProviderContainer& container, FilePickerDialogConfig config,
                            QWidget* parent = nullptr);
    ~UnifiedFilePickerDialog() override;

    const FilePickerDialogConfig& config() const { return config_; }
    const DirectoryNavigationParams& directoryKey() const { return directoryKey_; }
    const FileNavigationParams& fileKey() const { return fileKey_; }
    bool isFinished() const { return finished_; }
    // The chosen path; absent when closed without a choice.
    const std::optional<QString>& result() const { return result_; }

    // Folder + separator + trimmed name; the separator follows the folder's own style.
    static QString composeSavePath(const QString& folder, const QString& fileName);
    // "Showing: .a, .b files" / "Allowed extensions: .a, .b"; empty when the config shows none.
    static QString extensionInfoText(const FilePickerDialogConfig& config);

    // Closes without a result, as the close button does.
    void dismiss() { finish(std::nullopt); }

signals:
    void finished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct View {
        QString currentPath;
        std::vector<FileSystemEntry> entries;
        bool isLoading = true;
        std::optional<QString> error;
        std::optional<QString> selectedFilePath;
        bool atRoot = false;
        std::optional<QString> notice;
    };

    View currentView() const;
    void buildUi();
    void applyTheme(const ThemeColors& colors);
    void render();
    void renderList(const View& view);
    void updateActionButton(const View& view);
    void onRowActivated(QListWidgetItem* item);
    void onUp();
    void onRetry();
    void onAction();
    void finish(std::optional<QString> result);

    ProviderContainer& container_;
    FilePickerDialogConfig config_;
    DirectoryNavigationParams directoryKey_;
    FileNavigationParams fileKey_;
    std::shared_ptr<DirectoryNavigationNotifier> directoryNotifier_;
    std::shared_ptr<FileNavigationNotifier> fileNotifier_;
    std::optional<QString> result_;
    bool finished_ = false;
    ThemeColors colors_;

    QLabel* titleLabel_ = nullptr;
    QToolButton* closeButton_ = nullptr;
    QFrame* pathBar_ = nullptr;
    QLabel* pathLabel_ = nullptr;
    QToolButton* upButton_ = nullptr;
    QLabel* fileNameLabel_ = nullptr;
    QLineEdit* fileNameField_ = nullptr;
    QLabel* extensionInfo_ = nullptr;
    QLabel* notice_ = nullptr;
    QFrame* listBox_ = nullptr;
    QStackedWidget* listStack_ = nullptr;
    BusySpinner* spinner_ = nullptr;
    QLabel* errorIcon_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    ThemedTextButton* retryButton_ = nullptr;
    QLabel* emptyLabel_ = nullptr;
    QListWidget* list_ = nullptr;
    ThemedTextButton* actionButton_ = nullptr;
    std::vector<FileSystemEntry> shownEntries_;
    std::optional<QString> shownSelection_;
};

}  // namespace zv
