/*
 * Loads and saves the capture preferences as two separate text entries, fetching the store anew
 * through the getter on each call.
 */
#include "features/capture_tools/data/repositories/preference_store_capture_preferences_repository.h"

#include "core/errors/app_errors.h"
#include "core/preferences/preference_store.h"

namespace zv {

QCoro::Task<CapturePreferences> PreferenceStoreCapturePreferencesRepository::load() {
    const PreferenceStore& store = store_();
    CapturePreferences preferences;
    // Defaults are not written back.
    if (auto stored = store.getString(QString::fromLatin1(kImageFormatKey))) {
        // A missing entry and a name that is not recognised end the same way: the field keeps its
        // default, and the other one is still read.
        if (auto format = savedImageFormatFromDisplayName(*stored)) preferences.imageFormat = *format;
    }
    if (auto stored = store.getString(QString::fromLatin1(kVideoEncodeTypeKey))) {
        if (auto type = videoEncodeTypeFromDisplayName(*stored)) preferences.videoEncodeType = *type;
    }
    co_return preferences;
}

// Taken by value, so the coroutine owns its copy whatever the caller does with the original.
QCoro::Task<> PreferenceStoreCapturePreferencesRepository::save(CapturePreferences preferences) {
    PreferenceStore& store = store_();
    // Both writes are made, even when the first is refused.
    const bool imageStored =
        store.setString(QString::fromLatin1(kImageFormatKey), displayName(preferences.imageFormat));
    const bool videoStored =
        store.setString(QString::fromLatin1(kVideoEncodeTypeKey), displayName(preferences.videoEncodeType));
    // The two entries are not written as one unit: after this exception one of them may already
    // hold its new value.
    if (!imageStored || !videoStored)
        throw PlainException(QStringLiteral("Failed to save capture preferences."));
    co_return;
}

}  // namespace zv
