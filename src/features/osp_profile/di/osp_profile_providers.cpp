#include "features/osp_profile/di/osp_profile_providers.h"

#include <memory>

#include "core/di/core_providers.h"
#include "core/events/event_bus.h"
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
#include "features/property_controls/di/property_data_providers.h"
#include "features/property_controls/di/property_usecase_providers.h"
#include "features/property_controls/domain/usecases/reset_property_usecase.h"

namespace zv {

const Provider<OspProfileRepository> ospProfileRepositoryProvider{
    [](ProviderContainer& c) -> std::shared_ptr<OspProfileRepository> {
        return std::make_shared<OspProfileRepositoryImpl>(c.readShared(quorbelDeviceDatasourceProvider),
                                                          c.readShared(bralixDataSourceProvider),
                                                          c.readShared(localCameraMainSessionStoreProvider));
    },
    "ospProfileRepositoryProvider"};

const Provider<EventBus> ospEventBusProvider{
    [](ProviderContainer& c) { return c.readShared(eventBusProvider); }, "ospEventBusProvider"};

const Provider<ProfileActivationRepository> ospProfileActivationRepositoryProvider{
    [](ProviderContainer& c) { return c.readShared(profileActivationRepositoryProvider); },
    "ospProfileActivationRepositoryProvider"};

const Provider<SaveOspProfileUseCase> saveOspProfileUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_shared<SaveOspProfileUseCase>(c.readShared(ospProfileRepositoryProvider),
                                                       c.readShared(ospEventBusProvider));
    },
    "saveOspProfileUseCaseProvider"};

const Provider<ResetOspProfileUseCase> resetOspProfileUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_shared<ResetOspProfileUseCase>(c.readShared(ospProfileRepositoryProvider),
                                                        c.readShared(resetPropertyUseCaseProvider),
                                                        c.readShared(ospEventBusProvider));
    },
    "resetOspProfileUseCaseProvider"};

const Provider<ActivateOspProfileUseCase> activateOspProfileUseCaseProvider{
    [](ProviderContainer& c) {
        auto bus = c.readShared(ospEventBusProvider);
        return std::make_shared<ActivateOspProfileUseCase>(
            c.readShared(ospProfileActivationRepositoryProvider),
            c.readShared(applyProfileFormatUseCaseProvider),
            std::make_shared<ProfileActivationEffects>(c.readShared(propertyRepositoryProvider), bus), bus);
    },
    "activateOspProfileUseCaseProvider"};

const Provider<SetOspAsProfileUseCase> setOspAsProfileUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_shared<SetOspAsProfileUseCase>(c.readShared(ospProfileActivationRepositoryProvider),
                                                        c.readShared(profileRepositoryProvider),
                                                        c.readShared(ospEventBusProvider));
    },
    "setOspAsProfileUseCaseProvider"};

}  // namespace zv
