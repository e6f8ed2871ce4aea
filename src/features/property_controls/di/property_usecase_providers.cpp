/*
 * Wires the use cases of the property controls on top of the data providers. Seven of them need
 * just the repository and the event bus and share one factory template. The refresh use case is
 * built over the get use case, and the reset of all controls over the single reset, the refresh
 * and the bulk reset service. Dependencies run in that one direction, and a new one has to keep it
 * so, because a use case that read its own dependant would form a cycle.
 */
#include "features/property_controls/di/property_usecase_providers.h"

#include <memory>

#include "core/di/core_providers.h"
#include "features/property_controls/di/property_data_providers.h"
#include "features/property_controls/domain/repositories/property_repository.h"
#include "features/property_controls/domain/services/property_bulk_reset_service.h"
#include "features/property_controls/domain/usecases/get_property_usecase.h"
#include "features/property_controls/domain/usecases/refresh_property_controls_usecase.h"
#include "features/property_controls/domain/usecases/reset_property_controls_usecase.h"
#include "features/property_controls/domain/usecases/reset_property_usecase.h"
#include "features/property_controls/domain/usecases/set_isp_exposure_mode_usecase.h"
#include "features/property_controls/domain/usecases/set_isp_white_balance_mode_usecase.h"
#include "features/property_controls/domain/usecases/set_property_value_usecase.h"
#include "features/property_controls/domain/usecases/set_uvc_exposure_mode_usecase.h"
#include "features/property_controls/domain/usecases/set_uvc_white_balance_mode_usecase.h"

namespace zv {

namespace {

// Builds the factory for a use case whose constructor takes the repository and then the event bus.
// The call itself only returns a lambda without captures; the container is read when that lambda
// runs. A use case with other dependencies needs its own factory, like the last two below.
template <class UseCase>
auto overRepositoryAndBus() {
    return [](ProviderContainer& c) {
        return std::make_unique<UseCase>(c.read(propertyRepositoryProvider), c.read(eventBusProvider));
    };
}

}  // namespace

const Provider<GetPropertyUseCase> getPropertyUseCaseProvider{overRepositoryAndBus<GetPropertyUseCase>(),
                                                              "getPropertyUseCaseProvider"};
const Provider<SetPropertyValueUseCase> setPropertyValueUseCaseProvider{
    overRepositoryAndBus<SetPropertyValueUseCase>(), "setPropertyValueUseCaseProvider"};
const Provider<ResetPropertyUseCase> resetPropertyUseCaseProvider{
    overRepositoryAndBus<ResetPropertyUseCase>(), "resetPropertyUseCaseProvider"};
const Provider<SetUvcExposureModeUseCase> setUvcExposureModeUseCaseProvider{
    overRepositoryAndBus<SetUvcExposureModeUseCase>(), "setUvcExposureModeUseCaseProvider"};
const Provider<SetUvcWhiteBalanceModeUseCase> setUvcWhiteBalanceModeUseCaseProvider{
    overRepositoryAndBus<SetUvcWhiteBalanceModeUseCase>(), "setUvcWhiteBalanceModeUseCaseProvider"};
// This provider and the next are the ISP counterparts of the two UVC mode providers above, though
// their names do not mention ISP.
const Provider<SetIspExposureModeUseCase> setExposureManualUseCaseProvider{
    overRepositoryAndBus<SetIspExposureModeUseCase>(), "setExposureManualUseCaseProvider"};
const Provider<SetIspWhiteBalanceModeUseCase> setWhiteBalanceModeUseCaseProvider{
    overRepositoryAndBus<SetIspWhiteBalanceModeUseCase>(), "setWhiteBalanceModeUseCaseProvider"};

// Uses make_shared where the other factories use make_unique, because this use case is also read
// as a shared pointer. Changing it to make_unique would take away the shared ownership that reader
// needs.
const Provider<RefreshPropertyControlsUseCase> refreshPropertyControlsUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_shared<RefreshPropertyControlsUseCase>(c.read(getPropertyUseCaseProvider));
    },
    "refreshPropertyControlsUseCaseProvider"};

// C++ does not fix the order in which these three reads are evaluated, so none of them may rely on
// another having run first. The single reset it receives is the same provider that is offered on
// its own above.
const Provider<ResetPropertyControlsUseCase> resetPropertyControlsUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<ResetPropertyControlsUseCase>(c.read(resetPropertyUseCaseProvider),
                                                              c.read(refreshPropertyControlsUseCaseProvider),
                                                              c.read(propertyBulkResetServiceProvider));
    },
    "resetPropertyControlsUseCaseProvider"};

}  // namespace zv
