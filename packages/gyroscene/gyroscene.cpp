/*
 * Static facade over the current platform: each function is a coroutine that fetches the platform,
 * awaits the same-named call on it and returns the answer unchanged. Because the lookup runs
 * inside the coroutine, a missing platform reaches the caller as a StateError when the task is
 * awaited, not when the function is called.
 */
#include "gyroscene/gyroscene.h"

#include "core/errors/app_errors.h"

namespace zv {

namespace {
// Returns a shared_ptr, not a reference, so that a setInstance during an await cannot destroy the
// platform that the waiting call still uses.
std::shared_ptr<GyroscenePlatform> platform() {
    auto p = GyroscenePlatform::instance();
    if (!p) throw StateError(QStringLiteral("No IMU 3D viewer platform is set"));
    return p;
}
}  // namespace

// Each keeps its platform alive for the whole call.
QCoro::Task<std::optional<int64_t>> Gyroscene::createTexture(int width, int height) {
    auto p = platform();
    co_return co_await p->createTexture(width, height);
}
// The path is taken by value: the coroutine frame owns it, so it can be moved on without touching
// the caller's string.
QCoro::Task<bool> Gyroscene::loadModel(QString modelPath) {
    auto p = platform();
    co_return co_await p->loadModel(std::move(modelPath));
}
QCoro::Task<bool> Gyroscene::startRendering() {
    auto p = platform();
    co_return co_await p->startRendering();
}
QCoro::Task<bool> Gyroscene::stopRendering() {
    auto p = platform();
    co_return co_await p->stopRendering();
}
QCoro::Task<bool> Gyroscene::dispose() {
    auto p = platform();
    co_return co_await p->dispose();
}
QCoro::Task<bool> Gyroscene::setRotation(double roll, double pitch, double yaw) {
    auto p = platform();
    co_return co_await p->setRotation(roll, pitch, yaw);
}
QCoro::Task<bool> Gyroscene::setBaseRotation(double roll, double pitch, double yaw) {
    auto p = platform();
    co_return co_await p->setBaseRotation(roll, pitch, yaw);
}
QCoro::Task<bool> Gyroscene::setQuaternion(double x, double y, double z, double w) {
    auto p = platform();
    co_return co_await p->setQuaternion(x, y, z, w);
}
QCoro::Task<bool> Gyroscene::setBaseQuaternion(double x, double y, double z, double w) {
    auto p = platform();
    co_return co_await p->setBaseQuaternion(x, y, z, w);
}
QCoro::Task<bool> Gyroscene::setModelScale(double scale) {
    auto p = platform();
    co_return co_await p->setModelScale(scale);
}

}  // namespace zv
