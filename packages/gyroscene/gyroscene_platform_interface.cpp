/*
 * Holds the process-wide platform under a mutex; instance() returns a shared_ptr copy, so holders
 * keep a replaced platform alive after setInstance.
 */
#include "gyroscene/gyroscene_platform_interface.h"

#include <mutex>

namespace zv {

namespace {
std::mutex g_mutex;
std::shared_ptr<GyroscenePlatform> g_instance;
}  // namespace

std::shared_ptr<GyroscenePlatform> GyroscenePlatform::instance() {
    std::lock_guard lock(g_mutex);
    return g_instance;
}

void GyroscenePlatform::setInstance(std::shared_ptr<GyroscenePlatform> platform) {
    std::lock_guard lock(g_mutex);
    g_instance = std::move(platform);
}

}  // namespace zv
