/*
 * Raises the error for an uncomposed simulation grid, with the provider's name first.
 */
#include "features/simulation/di/simulation_providers.h"

#include <stdexcept>
#include <string>

namespace zv {

void failSimulationGridNotComposed(const char* providerName) {
    throw std::logic_error(std::string(providerName) + ": the simulation grid was not composed");
}

}  // namespace zv
