#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/di/auto_dispose_family.h"
#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"

class QWidget;

namespace zv {

class ProfileImporter;

enum class ProfileImportStatus { idle, loading, success, error };

struct ProfileImportViewModel {
    ProfileImportStatus status = ProfileImportStatus::idle;
    std::optional<QString> message{};

    friend bool operator==(const ProfileImportViewModel&, const ProfileImportViewModel&) = default;
};

// The pieces one import run is made of, each replaceable in tests.
struct ProfileImportDeviceName {
    std::function<std::optional<QString>()> current;
};
struct ProfileImportInitialDirectory {
    std::function<QCoro::Task<QString>()> resolve;
};
struct ProfileImportFilePicker {
    // (view context, start folder): the chosen file's path, or none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString)> pick;
};
struct ProfileImportRefresh {
    std::function<QCoro::Task<void>()> reload;
};

// The run behind the "Import Profile" button: file choice, import, panel reload, one result message.
class ProfileImportNotifier : public StateNotifier<ProfileImportViewModel> {
public:
    static inline const QString kNoCameraMessage = QStringLiteral("No initialized local camera is available");
    static inline const QString kLogTag = QStringLiteral("ProfileImportNotifier");

    // Whole-run, borrowed: a run in flight uses them after the notifier is gone.
    struct Dependencies {
        ProfileImporter* importer;
        ProfileImportDeviceName* deviceName;
        ProfileImportInitialDirectory* initialDirectory;
        ProfileImportFilePicker* filePicker;
        ProfileImportRefresh* refresh;
    };

    explicit ProfileImportNotifier(Dependencies dependencies)
        : StateNotifier(ProfileImportViewModel{}), deps_(dependencies) {}

    // Never throws; a second call while one runs is ignored. The run stops quietly once context is
    // gone before the file choice.
    QCoro::Task<void> importProfile(QWidget* context);

private:
    static QCoro::Task<void> run(QPointer<ProfileImportNotifier> self, QPointer<QWidget> context,
                                 Dependencies deps);
    void set(ProfileImportStatus status, std::optional<QString> message = std::nullopt) {
        setState(ProfileImportViewModel{status, std::move(message)});
    }

    Dependencies deps_;
};

// Over the watched profile repository.
extern const Provider<ProfileImporter> importProfileUseCaseProvider;
// The deviceKey of the current profile camera context, or none.
extern const Provider<ProfileImportDeviceName> profileImportDeviceNameProvider;
// The documents folder, else the home folder.
extern const Provider<ProfileImportInitialDirectory> profileImportInitialDirectoryProvider;
// The in-app picker for "json" files, "Select JSON File".
extern const Provider<ProfileImportFilePicker> profileImportFilePickerProvider;
// Reloads the host profile panel.
extern const Provider<ProfileImportRefresh> profileImportRefreshProvider;
// Lives while a view watches it, so a button shown anew starts idle.
extern const AutoDisposeFamily<ProfileImportNotifier, std::monostate> profileImportNotifierProvider;

}  // namespace zv
