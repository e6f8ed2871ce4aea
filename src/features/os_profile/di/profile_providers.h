#pragma once

#include "core/di/provider_container.h"

namespace zv {

class AddProfileUseCase;
class ApplyProfileFormatUseCase;
class DeleteProfileUseCase;
class LoadProfileCollectionUseCase;
class ProfileLocalDataSource;
class ProfileRepository;
class RenameDefaultProfileUseCase;
class SaveCurrentSettingsAsProfileUseCase;
class SetDefaultProfileUseCase;

// Each kept for the life of the application.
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

}  // namespace zv
