#include "features/local_camera/di/local_camera_sdk_info_providers.h"

#include <exception>

#include <QPointer>

#include "core/errors/app_errors.h"

namespace zv {

QString LocalCameraSdkVersionState::displayText() const {
    if (isLoading) return QStringLiteral("Loading...");
    if (value) return *value;
    return QStringLiteral("UNKNOWN");
}

LocalCameraSdkVersionNotifier::LocalCameraSdkVersionNotifier(
    std::shared_ptr<LocalCameraSdkInfoService> service)
    : StateNotifier(LocalCameraSdkVersionState{}), service_(std::move(service)) {
    load();
}

QCoro::Task<> LocalCameraSdkVersionNotifier::load() {
    QPointer<LocalCameraSdkVersionNotifier> self(this);
    auto service = service_;
    LocalCameraSdkVersionState next{false, std::nullopt, std::nullopt};
    try {
        next.value = co_await service->getSdkVersion();
    } catch (...) {
        next.error = errorText(std::current_exception());
    }
    if (self) self->setState(next);
}

}  // namespace zv
