#pragma once

#include "core/di/provider_container.h"

namespace zv {

class GetPropertyUseCase;
class RefreshPropertyControlsUseCase;
class ResetPropertyControlsUseCase;
class ResetPropertyUseCase;
class SetIspExposureModeUseCase;
class SetIspWhiteBalanceModeUseCase;
class SetPropertyValueUseCase;
class SetUvcExposureModeUseCase;
class SetUvcWhiteBalanceModeUseCase;

// Each owned by the container for the life of the application and lent by reference, over
// propertyRepositoryProvider and eventBusProvider.
extern const Provider<GetPropertyUseCase> getPropertyUseCaseProvider;
extern const Provider<SetPropertyValueUseCase> setPropertyValueUseCaseProvider;
extern const Provider<ResetPropertyUseCase> resetPropertyUseCaseProvider;
extern const Provider<SetUvcExposureModeUseCase> setUvcExposureModeUseCaseProvider;
extern const Provider<SetUvcWhiteBalanceModeUseCase> setUvcWhiteBalanceModeUseCaseProvider;
// Provides the ISP exposure mode change.
extern const Provider<SetIspExposureModeUseCase> setExposureManualUseCaseProvider;
// Provides the ISP white balance mode change.
extern const Provider<SetIspWhiteBalanceModeUseCase> setWhiteBalanceModeUseCaseProvider;
// Over the get use case. Shared: the application's main preview reads it as shared, to refresh the
// controls at each start.
extern const Provider<RefreshPropertyControlsUseCase> refreshPropertyControlsUseCaseProvider;
// Over the reset and refresh use cases and propertyBulkResetServiceProvider.
extern const Provider<ResetPropertyControlsUseCase> resetPropertyControlsUseCaseProvider;

}  // namespace zv
