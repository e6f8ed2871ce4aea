/*
 * Loads the preferred stream format at construction, hands it to waiting callers and saves
 * changes. build() ends the loading state with a value or an error, which is what the loop in
 * future() waits for. setPreferredFormat() writes to the repository first and changes the state
 * only after the save succeeded.
 */
#include "features/local_camera/di/local_camera_stream_preference_providers.h"

#include <utility>

#include <QPointer>

#include <qcoro/qcorosignal.h>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"

namespace zv {

LocalCameraStreamPreferenceNotifier::LocalCameraStreamPreferenceNotifier(
    LocalCameraStreamPreferenceRepository& repository)
    : StateNotifier(LocalCameraStreamPreferenceState{}), repository_(repository) {
    build();
}

QCoro::Task<> LocalCameraStreamPreferenceNotifier::build() {
    QPointer<LocalCameraStreamPreferenceNotifier> self(this);
    try {
        auto loading = repository_.load();
        const PreferredStreamFormat loaded = co_await std::move(loading);
        if (!self) co_return;
        setState({false, loaded, std::nullopt});
    } catch (...) {
        if (!self) co_return;
        // Set before setState, because a waiter that sees the loading end without a value rethrows
        // this pointer, and it must not be null then.
        loadError_ = std::current_exception();
        setState({false, std::nullopt, errorText(loadError_)});
    }
}

QCoro::Task<PreferredStreamFormat> LocalCameraStreamPreferenceNotifier::future() {
    QPointer<LocalCameraStreamPreferenceNotifier> self(this);
    while (self && state().isLoading) co_await qCoro(this, &NotifierBase::changed);
    // The notifier may be gone when the wait ends, so this check comes before any further use of
    // its state.
    if (!self) throw StateError(QStringLiteral("The preferred stream format is no longer available."));
    // A format saved after a failed load fills the value too, so later calls return it and not the
    // old load error.
    if (state().value) co_return *state().value;
    std::rethrow_exception(loadError_);
}

QCoro::Task<bool> LocalCameraStreamPreferenceNotifier::setPreferredFormat(PreferredStreamFormat format) {
    QPointer<LocalCameraStreamPreferenceNotifier> self(this);
    try {
        auto saving = repository_.save(format);
        co_await std::move(saving);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        devLogError(QStringLiteral("Failed to save the preferred local camera stream format."),
                    QStringLiteral("LocalCameraStreamPreferenceNotifier"), errorText(error));
        // The stored value did not change, so the value held stays; the caller hears of the failure.
        co_return false;
    }
    // The save counts even if the notifier is gone by now: the state update is skipped, and the
    // result is still true.
    if (self) setState({false, format, std::nullopt});
    co_return true;
}

QCoro::Task<> LocalCameraStreamPreferenceBootstrap::ready() {
    auto first = notifier_.future();
    co_await std::move(first);
}

}  // namespace zv
