/*
 * Reads the SDK version once, started by the notifier's constructor, and publishes the text or the
 * error in a single state change.
 */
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

LocalCameraSdkVersionNotifier::LocalCameraSdkVersionNotifier(LocalCameraSdkInfoService& service)
    : StateNotifier(LocalCameraSdkVersionState{}), service_(service) {
    // The task is not awaited: it runs up to its first suspension here and finishes later.
    load();
}

QCoro::Task<> LocalCameraSdkVersionNotifier::load() {
    QPointer<LocalCameraSdkVersionNotifier> self(this);
    // Loading is already false here; the try block then fills either value or error.
    LocalCameraSdkVersionState next{false, std::nullopt, std::nullopt};
    try {
        // The service lives for the whole run; only this notifier may be gone when it answers.
        auto reading = service_.getSdkVersion();
        next.value = co_await std::move(reading);
    } catch (...) {
        next.error = errorText(std::current_exception());
    }
    if (self) self->setState(next);
}

}  // namespace zv
