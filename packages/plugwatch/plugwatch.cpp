/*
 * Forwards device listing to the platform chosen at construction, so a later setInstance does not
 * change the platform of an existing Plugwatch.
 */
#include "plugwatch/plugwatch.h"

#include "core/errors/app_errors.h"

namespace zv {

Plugwatch::Plugwatch() : platform_(PlugwatchPlatform::instance()) {
    if (!platform_) throw StateError(QStringLiteral("No USB device list platform is set"));
}

Plugwatch::Plugwatch(std::shared_ptr<PlugwatchPlatform> platform) : platform_(std::move(platform)) {}

QCoro::Task<QList<UsbDeviceInfo>> Plugwatch::listDevices() {
    auto platform = platform_;  // alive for the whole call
    co_return co_await platform->listDevices();
}

}  // namespace zv
