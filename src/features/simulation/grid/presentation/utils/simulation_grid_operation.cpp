/*
 * Runs a grid operation detached from its caller and logs a standard exception that ends it.
 */
#include "features/simulation/grid/presentation/utils/simulation_grid_operation.h"

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"

namespace zv {

namespace {

QCoro::Task<> awaitSimulationGridOperation(QCoro::Task<> operation) {
    try {
        // The operation is taken by value, so the coroutine itself owns it until it finishes,
        // after the caller has returned.
        co_await std::move(operation);
    } catch (const std::exception& e) {
        devLogError(QStringLiteral("Simulation grid operation failed: ") + errorText(e),
                    QStringLiteral("SimulationPage"));
    }
}

}  // namespace

void startSimulationGridOperation(QCoro::Task<> operation) {
    awaitSimulationGridOperation(std::move(operation));
}

}  // namespace zv
