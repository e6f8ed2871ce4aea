/*
 * Wires the OSP profile repository and its use cases into the container. Each provider pairs a
 * factory, which reads the collaborators from the container and passes them to the constructor,
 * with a name equal to the variable's. Saving and resetting are built on the flag repository,
 * activating and setting as profile on the activation repository, and the event bus goes to all
 * four use cases. A factory must not read a provider that leads back to its own.
 */
#include "features/osp_profile/di/osp_profile_providers.h"

#include <memory>

#include "core/di/core_providers.h"
#include "features/bralix/di/bralix_data_source_provider.h"
#include "features/local_camera/di/local_camera_main_session_store_provider.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/os_profile/di/profile_providers.h"
#include "features/os_profile/domain/repositories/profile_activation_repository.h"
#include "features/os_profile/domain/services/profile_activation_effects.h"
#include "features/osp_profile/data/repositories/osp_profile_repository_impl.h"
#include "features/osp_profile/domain/usecases/activate_osp_profile_usecase.h"
#include "features/osp_profile/domain/usecases/reset_osp_profile_usecase.h"
#include "features/osp_profile/domain/usecases/save_osp_profile_usecase.h"
#include "features/osp_profile/domain/usecases/set_osp_as_profile_usecase.h"
#include "features/property_controls/di/property_usecase_providers.h"
#include "features/property_controls/domain/usecases/reset_property_usecase.h"

namespace zv {

// The return type is spelled out so the factory yields a pointer to the interface; deduced, it
// would be a pointer to the implementation. Readers of this provider thus depend on the interface
// alone, whose virtual destructor lets the container delete the object through it. The
// implementation stores references, so the three objects read here must outlive it.
const Provider<OspProfileRepository> ospProfileRepositoryProvider{
    [](ProviderContainer& c) -> std::unique_ptr<OspProfileRepository> {
        return std::make_unique<OspProfileRepositoryImpl>(c.read(quorbelDeviceDatasourceProvider),
                                                          c.read(bralixDataSourceProvider),
                                                          c.read(localCameraMainSessionStoreProvider));
    },
    "ospProfileRepositoryProvider"};

// Reads the same repository provider as the reset use case, so both change the flag through the
// same session check and error wrapping.
const Provider<SaveOspProfileUseCase> saveOspProfileUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<SaveOspProfileUseCase>(c.read(ospProfileRepositoryProvider),
                                                       c.read(eventBusProvider));
    },
    "saveOspProfileUseCaseProvider"};

const Provider<ResetOspProfileUseCase> resetOspProfileUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<ResetOspProfileUseCase>(c.read(ospProfileRepositoryProvider),
                                                        c.read(resetPropertyUseCaseProvider),
                                                        c.read(eventBusProvider));
    },
    "resetOspProfileUseCaseProvider"};

// Takes no flag repository: the use case loads the on-sensor profile and pushes it to the camera
// through the one activation repository passed first.
const Provider<ActivateOspProfileUseCase> activateOspProfileUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<ActivateOspProfileUseCase>(
            c.read(profileActivationRepositoryProvider), c.read(applyProfileFormatUseCaseProvider),
            c.read(profileActivationEffectsProvider), c.read(eventBusProvider));
    },
    "activateOspProfileUseCaseProvider"};

// Leaves out the flag repository as well, and takes the host profiles' repository beside the
// activation one.
const Provider<SetOspAsProfileUseCase> setOspAsProfileUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<SetOspAsProfileUseCase>(c.read(profileActivationRepositoryProvider),
                                                        c.read(profileRepositoryProvider),
                                                        c.read(eventBusProvider));
    },
    "setOspAsProfileUseCaseProvider"};

}  // namespace zv
