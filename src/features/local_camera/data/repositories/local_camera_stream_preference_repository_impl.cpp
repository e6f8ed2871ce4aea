/*
 * Loads and saves the preferred stream format as its display name in a preference store, which is
 * opened at the first load or save and then reused through a plain pointer.
 */
#include "features/local_camera/data/repositories/local_camera_stream_preference_repository_impl.h"

#include <utility>

#include "core/errors/app_errors.h"
#include "core/preferences/preference_store.h"

namespace zv {

LocalCameraStreamPreferenceRepositoryImpl::LocalCameraStreamPreferenceRepositoryImpl(StoreOpener openStore)
    : openStore_(std::move(openStore)) {}

PreferenceStore& LocalCameraStreamPreferenceRepositoryImpl::store() {
    if (!store_) store_ = &openStore_();
    return *store_;
}

QCoro::Task<PreferredStreamFormat> LocalCameraStreamPreferenceRepositoryImpl::load() {
    const QString stored = store().getString(kPreferredStreamFormatKey).value_or(QString());
    // A missing entry and a text that matches no format both end up as mjpg, so load needs no
    // separate first-run case.
    co_return preferredStreamFormatFromDisplayName(stored).value_or(PreferredStreamFormat::mjpg);
}

QCoro::Task<> LocalCameraStreamPreferenceRepositoryImpl::save(PreferredStreamFormat format) {
    // Thrown inside a coroutine, so the error reaches the caller when the task is awaited.
    if (!store().setString(kPreferredStreamFormatKey, preferredStreamFormatDisplayName(format))) {
        throw StateError(QStringLiteral("Failed to save the preferred stream format."));
    }
    co_return;
}

}  // namespace zv
