#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "presentation/widgets/dialogs/kit_dialog_frame.h"

class QLineEdit;

namespace zv {

class ActionButton;
class ThemedTextButton;

// Where the user chose to save a profile: both parts trimmed, joined by "/" as they are.
struct SaveProfileResult {
    QString directory{};
    QString fileName{};
    QString fullPath() const { return directory + QLatin1Char('/') + fileName; }

    friend bool operator==(const SaveProfileResult&, const SaveProfileResult&) = default;
};

// The folder the save dialog proposes: the documents folder, else the home folder.
struct SaveProfileDocumentsDirectory {
    std::function<QCoro::Task<QString>()> resolve;
};
// The folder choice behind the save dialog's folder button: (view context, initial folder) to the
// chosen folder, or none.
struct SaveProfileDirectoryPicker {
    std::function<QCoro::Task<std::optional<QString>>(QWidget*, std::optional<QString>)> pick;
};

extern const Provider<SaveProfileDocumentsDirectory> saveProfileDocumentsDirectoryProvider;
// The in-app folder picker, "Save Directory".
extern const Provider<SaveProfileDirectoryPicker> saveProfileDirectoryPickerProvider;

// "Save Profile": a folder and a file name for one exported profile. Proposes the documents folder
// and the profile's sanitised name once they are known; the fields stay editable meanwhile.
class SaveProfileDialog : public KitDialogFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 560;
    static constexpr int kMaxFileNameLength = 100;

    SaveProfileDialog(ProviderContainer& container, QString profileName, QWidget* parent = nullptr);

    // Opens the dialog over context's window; a press outside closes it without a result.
    static QCoro::Task<std::optional<SaveProfileResult>> show(ProviderContainer& container, QWidget* context,
                                                              QString profileName);

    // A file name from a profile name: the characters no file system takes and runs of white space
    // become one "_", no "_" at either end, "profile" when nothing is left, at most 100 UTF-16 units.
    static QString sanitizeFileName(const QString& name);

    QLineEdit* locationField() const { return location_; }
    QLineEdit* fileNameField() const { return fileName_; }
    ThemedTextButton* saveButton() const { return save_; }
    // Settles once the proposed values are in (or have failed).
    bool defaultsApplied() const { return defaultsApplied_; }

private:
    static QCoro::Task<void> initializeDefaultValues(QPointer<SaveProfileDialog> self, QString profileName,
                                                     SaveProfileDocumentsDirectory* documents);
    static QCoro::Task<void> chooseFolder(QPointer<SaveProfileDialog> self,
                                          SaveProfileDirectoryPicker* picker);
    void updateSaveButton();
    void finish();
    void closeWithoutResult();

    SaveProfileDirectoryPicker& picker_;
    QLineEdit* location_;
    QLineEdit* fileName_;
    ActionButton* folderButton_ = nullptr;
    ThemedTextButton* save_ = nullptr;
    bool defaultsApplied_ = false;
};

}  // namespace zv
