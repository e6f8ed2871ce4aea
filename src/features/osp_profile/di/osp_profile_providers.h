#pragma once

#include "core/di/provider_container.h"

namespace zv {

class ActivateOspProfileUseCase;
class OspProfileRepository;
class ResetOspProfileUseCase;
class SaveOspProfileUseCase;
class SetOspAsProfileUseCase;

// Each owned by the container for the life of the application and lent by reference; the use cases
// announce on eventBusProvider.
// Over the camera SDK gateway, the Bralix data source and the main session store.
extern const Provider<OspProfileRepository> ospProfileRepositoryProvider;
extern const Provider<SaveOspProfileUseCase> saveOspProfileUseCaseProvider;
// Also over resetPropertyUseCaseProvider.
extern const Provider<ResetOspProfileUseCase> resetOspProfileUseCaseProvider;
// Over the host profiles' activation repository, applyProfileFormatUseCaseProvider and
// profileActivationEffectsProvider.
extern const Provider<ActivateOspProfileUseCase> activateOspProfileUseCaseProvider;
// Over the host profiles' activation repository and profileRepositoryProvider.
extern const Provider<SetOspAsProfileUseCase> setOspAsProfileUseCaseProvider;

}  // namespace zv
