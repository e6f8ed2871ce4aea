/*
 * Wires up the profile feature: each provider holds a factory that builds one object from the
 * dependencies it reads from the container. The data source feeds the profile repository, which
 * the profile use cases share, while activation adds its own repository, its effects and the
 * format use case. Dependencies are passed on mostly as references, so the container's objects
 * have to live at least as long as those built over them.
 */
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
    // Never reached, but it makes the function a coroutine. The error is therefore stored in the
    // task and surfaces when the task is awaited; without this line it would be thrown at the call
    // itself.
    co_return;
}
QCoro::Task<void> noPreviewCommandStart() {
    throw StateError(
        QStringLiteral("restart preview after profile format change failed: no preview command was given"));
    // Needed for the same reason as in noPreviewCommandStop.
    co_return;
}

}  // namespace

const Provider<ProfileLocalDataSource> profileDataSourceProvider{
    [](ProviderContainer&) -> std::unique_ptr<ProfileLocalDataSource> {
        // Owned through the interface from here on, so ProfileLocalDataSource needs a virtual
        // destructor.
        return std::make_unique<ProfileLocalDataSourceImpl>();
    },
    "profileDataSourceProvider"};

// Consumers should get the repository from here and not build their own, because the queue that
// keeps changes apart exists once per repository instance.
const Provider<ProfileRepository> profileRepositoryProvider{
    [](ProviderContainer& c) -> std::unique_ptr<ProfileRepository> {
        return std::make_unique<ProfileRepositoryImpl>(c.read(profileDataSourceProvider));
    },
    "profileRepositoryProvider"};

namespace {

// Fits a use case whose constructor takes the profile repository and the event bus, in that order.
// One that needs more gets its own factory, as further down.
template <class UseCase>
auto overProfilesAndBus() {
    // The other providers are read only when the container runs this lambda. That matters because
    // globals of different source files are initialised in no fixed order, so eventBusProvider may
    // not exist yet when this file's providers are constructed.
    return [](ProviderContainer& c) {
        return std::make_unique<UseCase>(c.read(profileRepositoryProvider), c.read(eventBusProvider));
    };
}

}  // namespace

// The string repeats the variable's name in each provider, so the two have to be renamed together.
const Provider<LoadProfileCollectionUseCase> loadProfileCollectionUseCaseProvider{
    overProfilesAndBus<LoadProfileCollectionUseCase>(), "loadProfileCollectionUseCaseProvider"};
const Provider<AddProfileUseCase> addProfileUseCaseProvider{overProfilesAndBus<AddProfileUseCase>(),
                                                            "addProfileUseCaseProvider"};
const Provider<DeleteProfileUseCase> deleteProfileUseCaseProvider{overProfilesAndBus<DeleteProfileUseCase>(),
                                                                  "deleteProfileUseCaseProvider"};
const Provider<SetDefaultProfileUseCase> setDefaultProfileUseCaseProvider{
    overProfilesAndBus<SetDefaultProfileUseCase>(), "setDefaultProfileUseCaseProvider"};
const Provider<RenameDefaultProfileUseCase> renameDefaultProfileUseCaseProvider{
    overProfilesAndBus<RenameDefaultProfileUseCase>(), "renameDefaultProfileUseCaseProvider"};

// Has its own factory because it takes the property repository as a third dependency.
const Provider<SaveCurrentSettingsAsProfileUseCase> saveCurrentSettingsAsProfileUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<SaveCurrentSettingsAsProfileUseCase>(
            c.read(profileRepositoryProvider), c.read(eventBusProvider), c.read(propertyRepositoryProvider));
    },
    "saveCurrentSettingsAsProfileUseCaseProvider"};

const Provider<ApplyProfileFormatUseCase> applyProfileFormatUseCaseProvider{
    [](ProviderContainer& c) {
        // Built in place and not through a provider of its own, since it carries the placeholder
        // commands from above. Awaiting either of them raises a StateError, so this instance suits
        // only callers that bring their own preview steps.
        auto applyLocal = std::make_unique<ApplyMainLocalCameraStreamFormatUseCase>(
            c.read(eventBusProvider), c.read(localCameraMainSessionStoreProvider),
            c.read(quorbelDeviceDatasourceProvider), c.read(localCameraStreamOrchestratorProvider),
            &noPreviewCommandStop, &noPreviewCommandStart,
            ApplyMainLocalCameraStreamFormatUseCase::kDefaultHealthCheckLimitMs);
        // Takes over ownership of applyLocal, which is empty afterwards. Both use cases read the
        // same session store provider, so they must be wired to the same one if it is ever
        // replaced.
        return std::make_unique<ApplyProfileFormatUseCase>(c.read(localCameraMainSessionStoreProvider),
                                                           std::move(applyLocal),
                                                           c.read(bralixRepositoryProvider));
    },
    "applyProfileFormatUseCaseProvider"};

const Provider<ProfileActivationRepository> profileActivationRepositoryProvider{
    [](ProviderContainer& c) -> std::unique_ptr<ProfileActivationRepository> {
        // The repository stores all four as references, so they must outlive it. It talks to the
        // bralix data source directly, whereas the format use case above goes through the bralix
        // repository. The last argument supplies the limits for reading values back after an
        // activation.
        return std::make_unique<ProfileActivationRepositoryImpl>(
            c.read(quorbelDeviceDatasourceProvider), c.read(bralixDataSourceProvider),
            c.read(localCameraMainSessionStoreProvider), c.read(sdkResultHandlerProvider));
    },
    "profileActivationRepositoryProvider"};

const Provider<ProfileActivationEffects> profileActivationEffectsProvider{
    [](ProviderContainer& c) {
        // Uses the same property repository provider as saving the current settings does, so both
        // features work against one source of property values.
        return std::make_unique<ProfileActivationEffects>(c.read(propertyRepositoryProvider),
                                                          c.read(eventBusProvider));
    },
    "profileActivationEffectsProvider"};

const Provider<ActivateProfileUseCase> activateProfileUseCaseProvider{
    [](ProviderContainer& c) {
        // The top of this file's graph: reading it pulls in the repositories, the effects and the
        // format use case with their own dependencies. None of those factories may read this
        // provider in turn, or building it would depend on itself.
        return std::make_unique<ActivateProfileUseCase>(
            c.read(profileRepositoryProvider), c.read(profileActivationRepositoryProvider),
            c.read(profileActivationEffectsProvider), c.read(applyProfileFormatUseCaseProvider),
            c.read(eventBusProvider));
    },
    "activateProfileUseCaseProvider"};

}  // namespace zv
