/*
 * Runs one profile import as a coroutine, from finding a start folder and choosing a file to
 * importing it and reloading the panel, and publishes the progress as a status with an optional
 * message. The run works on QPointers and a copied set of borrowed dependencies, so the notifier
 * or the widget may disappear while it is suspended. The loading status doubles as the lock that
 * refuses a second run, and a cancelled file choice puts it back to idle. The providers at the end
 * wire each dependency to the container.
 */
#include "features/os_profile/presentation/providers/profile_import_notifier.h"

#include <QWidget>

#include "core/di/core_providers.h"
#include "core/errors/failures.h"
#include "core/platform/app_directories.h"
#include "core/utils/app_logger.h"
#include "features/file_picker/presentation/file_picker_dialog_factory.h"
#include "features/os_profile/di/profile_providers.h"
#include "features/os_profile/domain/usecases/import_profile_usecase.h"
#include "features/os_profile/presentation/providers/profile_camera_context_providers.h"
#include "features/os_profile/presentation/providers/profile_notifier.h"

namespace zv {

namespace {

QCoro::Task<QString> importStartFolder() { co_return AppDirectories::documentsWithFallback(); }

}  // namespace

QCoro::Task<void> ProfileImportNotifier::importProfile(QWidget* context) {
    // This function is not itself a coroutine, so a refused call has to hand back a task that is
    // already complete; the small captureless lambda supplies one and leaves the state of the run
    // in progress alone.
    if (state().status == ProfileImportStatus::loading) return []() -> QCoro::Task<void> { co_return; }();
    return run(QPointer<ProfileImportNotifier>(this), QPointer<QWidget>(context), deps_);
}

QCoro::Task<void> ProfileImportNotifier::run(QPointer<ProfileImportNotifier> self, QPointer<QWidget> context,
                                             Dependencies deps) {
    // Read once, before the first suspension: the import goes to the camera current at the start,
    // even if another is selected while the picker is open. self needs no check yet, because QCoro
    // starts a coroutine at once inside the caller.
    const std::optional<QString> deviceKey = deps.deviceName->current();
    if (!deviceKey) {
        self->set(ProfileImportStatus::error, kNoCameraMessage);
        co_return;
    }
    self->set(ProfileImportStatus::loading);
    QString failure;
    try {
        auto folderTask = deps.initialDirectory->resolve();
        const QString startFolder = co_await std::move(folderTask);
        if (!self) co_return;
        // With no widget left to open the picker on, the run ends as idle rather than error, which
        // also lets the next call start.
        if (!context) {
            self->set(ProfileImportStatus::idle);
            co_return;
        }
        auto pickTask = deps.filePicker->pick(context.data(), startFolder);
        const std::optional<QString> path = co_await std::move(pickTask);
        if (!self) co_return;
        if (!path) {
            self->set(ProfileImportStatus::idle);
            co_return;
        }
        auto importTask = deps.importer->call(*deviceKey, *path);
        const ProfileImportResult result = co_await std::move(importTask);
        // The reload comes before the check of self, so a finished import still refreshes the
        // panel when this notifier has gone. Success is set only after both steps have completed.
        auto reloadTask = deps.refresh->reload();
        co_await std::move(reloadTask);
        if (!self) co_return;
        devLogInfo(
            QStringLiteral("Imported profile ") + result.profileName + QStringLiteral(" from ") + *path,
            kLogTag);
        self->set(ProfileImportStatus::success, QStringLiteral("Profile \"") + result.profileName +
                                                    QStringLiteral("\" imported successfully"));
        co_return;
    } catch (const Failure& f) {
        failure = f.message();
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self) co_return;
    devLogWarning(QStringLiteral("Profile import failed: ") + failure, kLogTag);
    self->set(ProfileImportStatus::error, QStringLiteral("Failed to import profile: ") + failure);
}

const Provider<ProfileImporter> importProfileUseCaseProvider{
    [](ProviderContainer& c) -> std::unique_ptr<ProfileImporter> {
        return std::make_unique<ImportProfileUseCase>(c.read(profileRepositoryProvider),
                                                      &c.read(eventBusProvider));
    },
    "importProfileUseCaseProvider"};

const Provider<ProfileImportDeviceName> profileImportDeviceNameProvider{
    [](ProviderContainer& c) {
        // The context notifier is looked up once but its state is read at each call, so current()
        // follows camera changes made after this object was built.
        CurrentProfileCameraContextNotifier* context = &c.read(currentProfileCameraContextProvider);
        return std::make_unique<ProfileImportDeviceName>(
            ProfileImportDeviceName{[context]() -> std::optional<QString> {
                if (!context->state()) return std::nullopt;
                return context->state()->deviceKey;
            }});
    },
    "profileImportDeviceNameProvider"};

const Provider<ProfileImportInitialDirectory> profileImportInitialDirectoryProvider{
    [](ProviderContainer&) {
        return std::make_unique<ProfileImportInitialDirectory>(
            ProfileImportInitialDirectory{&importStartFolder});
    },
    "profileImportInitialDirectoryProvider"};

const Provider<ProfileImportFilePicker> profileImportFilePickerProvider{
    [](ProviderContainer& c) {
        ProviderContainer* container = &c;
        return std::make_unique<ProfileImportFilePicker>(
            ProfileImportFilePicker{[container](QWidget* context, QString startFolder) {
                return FilePickerDialogFactory::showJsonFilePicker(*container, context,
                                                                   std::move(startFolder));
            }});
    },
    "profileImportFilePickerProvider"};

const Provider<ProfileImportRefresh> profileImportRefreshProvider{
    [](ProviderContainer& c) {
        // reload() loads the camera that is current at that moment, which need not be the one the
        // file was imported into.
        ProfileNotifier* profiles = &c.read(profileNotifierProvider);
        return std::make_unique<ProfileImportRefresh>(
            ProfileImportRefresh{[profiles]() -> QCoro::Task<void> { return profiles->reload(); }});
    },
    "profileImportRefreshProvider"};

const AutoDisposeFamily<ProfileImportNotifier, std::monostate> profileImportNotifierProvider{
    [](ProviderContainer& c, const std::monostate&) {
        return std::make_unique<ProfileImportNotifier>(ProfileImportNotifier::Dependencies{
            &c.read(importProfileUseCaseProvider), &c.read(profileImportDeviceNameProvider),
            &c.read(profileImportInitialDirectoryProvider), &c.read(profileImportFilePickerProvider),
            &c.read(profileImportRefreshProvider)});
    },
    "profileImportNotifierProvider"};

}  // namespace zv
