/*
 * Keeps the process-wide platform behind a mutex. instance() returns a shared owner, so a replaced
 * platform lives on while a caller holds it.
 */
#include "plugwatch/plugwatch_platform_interface.h"

#include <mutex>

namespace zv {

namespace {
std::mutex g_mutex;
std::shared_ptr<PlugwatchPlatform> g_instance;
}  // namespace

std::shared_ptr<PlugwatchPlatform> PlugwatchPlatform::instance() {
    std::lock_guard lock(g_mutex);
    return g_instance;
}

void PlugwatchPlatform::setInstance(std::shared_ptr<PlugwatchPlatform> platform) {
    std::lock_guard lock(g_mutex);
    g_instance = std::move(platform);
}

}  // namespace zv
