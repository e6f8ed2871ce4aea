#pragma once

#include <exception>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/state_notifier.h"
#include "features/capture_tools/domain/entities/capture_preferences.h"

namespace zv {

class CapturePreferencesRepository;
class SetImageFormatPreferenceUseCase;
class SetVideoEncodingPreferenceUseCase;

// Loading until the stored choices are loaded and applied; then a value (or the load's error).
struct CapturePreferencesAsyncState {
    std::optional<CapturePreferencesState> value;
    std::optional<QString> error;

    bool isLoading() const { return !value && !error; }
    friend bool operator==(const CapturePreferencesAsyncState&,
                           const CapturePreferencesAsyncState&) = default;
};

// Keeps the snapshot format and recording codec, stored in the preferences and applied to the two
// media plug-ins at start and on every change.
class CapturePreferencesNotifier : public StateNotifier<CapturePreferencesAsyncState> {
public:
    // Starts loading at once.
    CapturePreferencesNotifier(CapturePreferencesRepository& repository,
                               const SetImageFormatPreferenceUseCase& setImageFormat,
                               const SetVideoEncodingPreferenceUseCase& setVideoEncoding);

    // The preferences once loaded; rethrows a failed load.
    QCoro::Task<CapturePreferences> future();
    // True when both choices were stored and applied to both plug-ins.
    QCoro::Task<bool> updatePreferences(SavedImageFormat imageFormat, VideoEncodeType videoEncodeType);

private:
    QCoro::Task<> build();
    // An error text naming what could not be applied, or none.
    std::optional<QString> applyNatively(const CapturePreferences& preferences) const;

    CapturePreferencesRepository& repository_;
    const SetImageFormatPreferenceUseCase& setImageFormat_;
    const SetVideoEncodingPreferenceUseCase& setVideoEncoding_;
    std::exception_ptr loadError_;
};

// Completes once the stored choices reached the plug-ins; start-up forces it after the first frame.
class CapturePreferencesBootstrap {
public:
    explicit CapturePreferencesBootstrap(CapturePreferencesNotifier& notifier) : notifier_(notifier) {}
    QCoro::Task<> ready();

private:
    CapturePreferencesNotifier& notifier_;
};

}  // namespace zv
