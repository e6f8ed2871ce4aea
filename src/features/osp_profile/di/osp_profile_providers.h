#pragma once

#include "core/di/provider_container.h"

namespace zv {

class ActivateOspProfileUseCase;
class EventBus;
class OspProfileRepository;
class ProfileActivationRepository;
class ResetOspProfileUseCase;
class SaveOspProfileUseCase;
class SetOspAsProfileUseCase;

// Each kept for the life of the application.
// Over the camera SDK gateway, the Bralix data source and the main session store.
extern const Provider<OspProfileRepository> ospProfileRepositoryProvider;
// The process-wide bus, the same instance as eventBusProvider.
extern const Provider<EventBus> ospEventBusProvider;
// The host profiles' activation repository (stateless, so shared).
extern const Provider<ProfileActivationRepository> ospProfileActivationRepositoryProvider;
extern const Provider<SaveOspProfileUseCase> saveOspProfileUseCaseProvider;
// Also over resetPropertyUseCaseProvider.
extern const Provider<ResetOspProfileUseCase> resetOspProfileUseCaseProvider;
// Also over applyProfileFormatUseCaseProvider and a re-read of the properties over
// propertyRepositoryProvider.
extern const Provider<ActivateOspProfileUseCase> activateOspProfileUseCaseProvider;
// Also over profileRepositoryProvider.
extern const Provider<SetOspAsProfileUseCase> setOspAsProfileUseCaseProvider;

}  // namespace zv
