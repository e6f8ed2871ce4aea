/*
 * Holds the current simulation behind a mutex; currentSdk() returns a shared copy, so a caller's
 * simulation stays alive even if another thread replaces or clears it meanwhile.
 */
#include "sdk_instance.h"

#include <mutex>

namespace zantrisim {
namespace {
std::mutex instanceMutex;
std::shared_ptr<SimulatedSdk> instance;
}  // namespace

std::shared_ptr<SimulatedSdk> currentSdk() {
    std::lock_guard lock(instanceMutex);
    return instance;
}

void setCurrentSdk(std::shared_ptr<SimulatedSdk> sdk) {
    std::lock_guard lock(instanceMutex);
    instance = std::move(sdk);
}

void clearCurrentSdk(const SimulatedSdk* sdk) {
    std::lock_guard lock(instanceMutex);
    if (instance.get() == sdk) instance.reset();
}

}  // namespace zantrisim
