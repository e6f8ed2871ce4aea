#pragma once

#include "core/di/provider_container.h"

namespace zv {

class ActivateProfileUseCase;
class AddProfileUseCase;
class ApplyProfileFormatUseCase;
class DeleteProfileUseCase;
class LoadProfileCollectionUseCase;
class ProfileActivationEffects;
class ProfileActivationRepository;
class ProfileLocalDataSource;
class ProfileRepository;
class RenameDefaultProfileUseCase;
class SaveCurrentSettingsAsProfileUseCase;
class SetDefaultProfileUseCase;

// Each owned by the container for the life of the application and lent by reference.
// The profiles file at the standard place.
extern const Provider<ProfileLocalDataSource> profileDataSourceProvider;
extern const Provider<ProfileRepository> profileRepositoryProvider;

// Over profileRepositoryProvider and eventBusProvider; the capture also reads propertyRepositoryProvider.
extern const Provider<LoadProfileCollectionUseCase> loadProfileCollectionUseCaseProvider;
extern const Provider<AddProfileUseCase> addProfileUseCaseProvider;
extern const Provider<DeleteProfileUseCase> deleteProfileUseCaseProvider;
extern const Provider<SetDefaultProfileUseCase> setDefaultProfileUseCaseProvider;
extern const Provider<RenameDefaultProfileUseCase> renameDefaultProfileUseCaseProvider;
extern const Provider<SaveCurrentSettingsAsProfileUseCase> saveCurrentSettingsAsProfileUseCaseProvider;

// Over the main session store, a local format use case of its own (3 s health check) and the
// Bralix repository.
extern const Provider<ApplyProfileFormatUseCase> applyProfileFormatUseCaseProvider;

// Over the camera SDK gateway, the Bralix data source and the main session store.
extern const Provider<ProfileActivationRepository> profileActivationRepositoryProvider;
// Over propertyRepositoryProvider and eventBusProvider: the re-read after an activation.
extern const Provider<ProfileActivationEffects> profileActivationEffectsProvider;
// Over the profile store, the activation repository, the effects and the format use case.
extern const Provider<ActivateProfileUseCase> activateProfileUseCaseProvider;

}  // namespace zv
