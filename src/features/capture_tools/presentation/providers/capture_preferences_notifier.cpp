/*
 * Loads the stored snapshot format and codec, pushes them to both plug-ins and publishes the
 * outcome as state; a later change is saved first and pushed second. The constructor starts the
 * load, and future lets others wait until it has settled. The isSaving flag in the state is the
 * lock that keeps a second update out while one is being saved. The notifier's coroutines hold a
 * QPointer to it and check that after a wait, because it may have been destroyed meanwhile.
 */
#include "features/capture_tools/presentation/providers/capture_preferences_notifier.h"

#include <QPointer>
#include <QStringList>

#include <qcoro/qcorosignal.h>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/capture_tools/domain/repositories/capture_preferences_repository.h"
#include "features/capture_tools/domain/usecases/set_capture_preference_usecases.h"

namespace zv {

namespace {
const QString kCapturePreferencesTag = QStringLiteral("CapturePreferencesNotifier");
const QString kUnableToSaveText = QStringLiteral("Unable to save capture preferences.");
}  // namespace

CapturePreferencesNotifier::CapturePreferencesNotifier(
    CapturePreferencesRepository& repository, const SetImageFormatPreferenceUseCase& setImageFormat,
    const SetVideoEncodingPreferenceUseCase& setVideoEncoding)
    : StateNotifier({}),
      repository_(repository),
      setImageFormat_(setImageFormat),
      setVideoEncoding_(setVideoEncoding) {
    // The returned task is dropped, so no caller would see an exception from it; build turns a
    // failed load into an error state instead.
    build();
}

QCoro::Task<> CapturePreferencesNotifier::build() {
    QPointer<CapturePreferencesNotifier> self(this);
    try {
        auto loading = repository_.load();
        const CapturePreferences preferences = co_await std::move(loading);
        if (!self) co_return;
        // A plug-in that refuses its setting does not make the load fail: the stored choices still
        // become the value, with the error text beside them.
        std::optional<QString> error = applyNatively(preferences);
        setState({CapturePreferencesState{preferences, false, std::move(error)}, std::nullopt});
    } catch (...) {
        if (!self) co_return;
        // Set before the state changes, because that change can wake a coroutine waiting in
        // future, which rethrows this exception.
        loadError_ = std::current_exception();
        setState({std::nullopt, errorText(loadError_)});
    }
}

QCoro::Task<CapturePreferences> CapturePreferencesNotifier::future() {
    // The order of the test matters: self comes first because state() must not be called on a
    // destroyed notifier. A change that leaves the state loading just waits again.
    QPointer<CapturePreferencesNotifier> self(this);
    while (self && state().isLoading()) co_await qCoro(this, &NotifierBase::changed);
    if (!self) throw StateError(QStringLiteral("The capture preferences are no longer available."));
    if (state().value) {
        const CapturePreferences preferences = state().value->preferences;
        co_return preferences;
    }
    std::rethrow_exception(loadError_);
}

std::optional<QString> CapturePreferencesNotifier::applyNatively(
    const CapturePreferences& preferences) const {
    QStringList failed;
    try {
        setImageFormat_(preferences.imageFormat);
    } catch (...) {
        failed << QStringLiteral("image format");
        devLogError(QStringLiteral("Failed to synchronize the native image format preference."),
                    kCapturePreferencesTag, errorText(std::current_exception()));
    }
    // Tried whether or not the image format went through.
    try {
        setVideoEncoding_(preferences.videoEncodeType);
    } catch (...) {
        failed << QStringLiteral("video codec");
        devLogError(QStringLiteral("Failed to synchronize the native video codec preference."),
                    kCapturePreferencesTag, errorText(std::current_exception()));
    }
    if (failed.isEmpty()) return std::nullopt;
    // With both failed, the middle reads "image format and video codec"; with one, only its name.
    return QStringLiteral("Saved preferences could not be applied to the native ") +
           failed.join(QStringLiteral(" and ")) + QStringLiteral(" setting.");
}

QCoro::Task<bool> CapturePreferencesNotifier::updatePreferences(SavedImageFormat imageFormat,
                                                                VideoEncodeType videoEncodeType) {
    // Refused until a load has succeeded and while another save runs; false then means that
    // nothing was stored or applied.
    if (!state().value || state().value->isSaving) co_return false;
    QPointer<CapturePreferencesNotifier> self(this);
    const CapturePreferencesState before = *state().value;
    // The flag goes up before the first wait, so a call arriving during the save is turned away by
    // the check above.
    setState({before.copyWith(true), std::nullopt});

    const CapturePreferences next{imageFormat, videoEncodeType};
    bool saved = true;
    try {
        auto saving = repository_.save(next);
        co_await std::move(saving);
    } catch (...) {
        saved = false;
        devLogError(kUnableToSaveText, kCapturePreferencesTag, errorText(std::current_exception()));
    }
    if (!self) co_return false;
    if (!saved) {
        // The old choices come back with the error text; the plug-ins have not been given the new
        // ones at this point.
        setState({before.copyWith(false, kUnableToSaveText), std::nullopt});
        co_return false;
    }
    std::optional<QString> error = applyNatively(next);
    // A saved choice stands even when a plug-in refused it: the state takes next together with the
    // error text, and only the result is false.
    const bool applied = !error;
    setState({CapturePreferencesState{next, false, std::move(error)}, std::nullopt});
    co_return applied;
}

QCoro::Task<> CapturePreferencesBootstrap::ready() {
    auto waiting = notifier_.future();
    // A failed load is rethrown from here. A plug-in that refused its setting is not, since the
    // state then still holds a value.
    co_await std::move(waiting);
}

}  // namespace zv
