#include "features/os_profile/di/profile_providers.h"

#include <memory>

#include <qcoro/qcorotask.h>

#include "core/di/core_providers.h"
#include "core/errors/app_errors.h"
#include "features/bralix/di/bralix_data_source_provider.h"
#include "features/bralix/di/bralix_repository_providers.h"
#include "features/local_camera/di/local_camera_main_session_store_provider.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/di/streaming_providers.h"
#include "features/local_camera/domain/usecases/apply_main_local_camera_stream_format_usecase.h"
#include "features/os_profile/data/datasources/profile_local_data_source_impl.h"
#include "features/os_profile/data/repositories/profile_activation_repository_impl.h"
#include "features/os_profile/data/repositories/profile_repository_impl.h"
#include "features/os_profile/domain/services/profile_activation_effects.h"
#include "features/os_profile/domain/usecases/activate_profile_usecase.h"
#include "features/os_profile/domain/usecases/add_profile_usecase.h"
#include "features/os_profile/domain/usecases/apply_profile_format_usecase.h"
#include "features/os_profile/domain/usecases/delete_profile_usecase.h"
#include "features/os_profile/domain/usecases/load_profile_collection_usecase.h"
#include "features/os_profile/domain/usecases/rename_default_profile_usecase.h"
#include "features/os_profile/domain/usecases/save_current_settings_as_profile_usecase.h"
#include "features/os_profile/domain/usecases/set_default_profile_usecase.h"
#include "features/property_controls/di/property_data_providers.h"
#include "features/property_controls/domain/repositories/property_repository.h"

namespace zv {

namespace {

// Profile activation always hands its own preview steps over; these stand in for the main
// preview's commands, which this feature does not reach.
QCoro::Task<void> noPreviewCommandStop(QString) {
    throw StateError(
        QStringLiteral("stop preview for profile format change failed: no preview command was given"));
    co_return;
}
QCoro::Task<void> noPreviewCommandStart() {
    throw StateError(
        QStringLiteral("restart preview after profile format change failed: no preview command was given"));
    co_return;
}

}  // namespace

const Provider<ProfileLocalDataSource> profileDataSourceProvider{
    [](ProviderContainer&) -> std::shared_ptr<ProfileLocalDataSource> {
        return std::make_shared<ProfileLocalDataSourceImpl>();
    },
    "profileDataSourceProvider"};

const Provider<ProfileRepository> profileRepositoryProvider{
    [](ProviderContainer& c) -> std::shared_ptr<ProfileRepository> {
        return std::make_shared<ProfileRepositoryImpl>(c.readShared(profileDataSourceProvider));
    },
    "profileRepositoryProvider"};

const Provider<LoadProfileCollectionUseCase> loadProfileCollectionUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_shared<LoadProfileCollectionUseCase>(c.readShared(profileRepositoryProvider),
                                                              c.readShared(eventBusProvider));
    },
    "loadProfileCollectionUseCaseProvider"};

const Provider<AddProfileUseCase> addProfileUseCaseProvider{[](ProviderContainer& c) {
                                                                return std::make_shared<AddProfileUseCase>(
                                                                    c.readShared(profileRepositoryProvider),
                                                                    c.readShared(eventBusProvider));
                                                            },
                                                            "addProfileUseCaseProvider"};

const Provider<DeleteProfileUseCase> deleteProfileUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_shared<DeleteProfileUseCase>(c.readShared(profileRepositoryProvider),
                                                      c.readShared(eventBusProvider));
    },
    "deleteProfileUseCaseProvider"};

const Provider<SetDefaultProfileUseCase> setDefaultProfileUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_shared<SetDefaultProfileUseCase>(c.readShared(profileRepositoryProvider),
                                                          c.readShared(eventBusProvider));
    },
    "setDefaultProfileUseCaseProvider"};

const Provider<RenameDefaultProfileUseCase> renameDefaultProfileUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_shared<RenameDefaultProfileUseCase>(c.readShared(profileRepositoryProvider),
                                                             c.readShared(eventBusProvider));
    },
    "renameDefaultProfileUseCaseProvider"};

const Provider<SaveCurrentSettingsAsProfileUseCase> saveCurrentSettingsAsProfileUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_shared<SaveCurrentSettingsAsProfileUseCase>(
            c.readShared(profileRepositoryProvider), c.readShared(eventBusProvider),
            c.readShared(propertyRepositoryProvider));
    },
    "saveCurrentSettingsAsProfileUseCaseProvider"};

const Provider<ApplyProfileFormatUseCase> applyProfileFormatUseCaseProvider{
    [](ProviderContainer& c) {
        auto store = c.readShared(localCameraMainSessionStoreProvider);
        auto applyLocal = std::make_shared<ApplyMainLocalCameraStreamFormatUseCase>(
            c.read(eventBusProvider), *store, c.read(quorbelDeviceDatasourceProvider),
            c.read(localCameraStreamOrchestratorProvider), &noPreviewCommandStop, &noPreviewCommandStart,
            ApplyMainLocalCameraStreamFormatUseCase::kDefaultHealthCheckLimitMs);
        return std::make_shared<ApplyProfileFormatUseCase>(store, applyLocal,
                                                           c.readShared(bralixRepositoryProvider));
    },
    "applyProfileFormatUseCaseProvider"};

const Provider<ProfileActivationRepository> profileActivationRepositoryProvider{
    [](ProviderContainer& c) -> std::shared_ptr<ProfileActivationRepository> {
        return std::make_shared<ProfileActivationRepositoryImpl>(
            c.readShared(quorbelDeviceDatasourceProvider), c.readShared(bralixDataSourceProvider),
            c.readShared(localCameraMainSessionStoreProvider));
    },
    "profileActivationRepositoryProvider"};

const Provider<ActivateProfileUseCase> activateProfileUseCaseProvider{
    [](ProviderContainer& c) {
        auto effects = std::make_shared<ProfileActivationEffects>(c.readShared(propertyRepositoryProvider),
                                                                  c.readShared(eventBusProvider));
        return std::make_shared<ActivateProfileUseCase>(
            c.readShared(profileRepositoryProvider), c.readShared(profileActivationRepositoryProvider),
            std::move(effects), c.readShared(applyProfileFormatUseCaseProvider),
            c.readShared(eventBusProvider));
    },
    "activateProfileUseCaseProvider"};

}  // namespace zv
