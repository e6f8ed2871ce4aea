/*
 * Merges the state of two preference owners into one dialog model and writes the user's choices
 * back through them. Changes in either owner go through scheduleSync(), which recomposes the whole
 * model on a later event loop turn, while the select methods alter only the dialog's own state.
 * save() stores the capture preferences first and the stream format second, then rebuilds the
 * model from what the owners hold. The request counter and isSaving keep a queued synchronisation
 * from overwriting a save in progress or its result.
 */
#include "features/options/presentation/providers/options_dialog_notifier.h"

#include <QPointer>
#include <QTimer>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/capture_tools/di/capture_tools_providers.h"
#include "features/capture_tools/presentation/providers/capture_preferences_notifier.h"
#include "features/local_camera/di/local_camera_stream_preference_providers.h"

namespace zv {

namespace {
const QString kUnableToSaveAllOptions = QStringLiteral("Unable to save all options.");
}  // namespace

const AutoDisposeFamily<OptionsDialogNotifier, std::monostate> optionsDialogProvider{
    [](ProviderContainer& c, const std::monostate&) {
        return std::make_unique<OptionsDialogNotifier>(c.read(capturePreferencesProvider),
                                                       c.read(localCameraStreamPreferenceProvider));
    },
    "optionsDialogProvider"};

OptionsDialogViewModel OptionsDialogNotifier::composeViewModel(
    const CapturePreferencesAsyncState& capture, const LocalCameraStreamPreferenceState& stream) {
    // An owner without a value leaves the model's default choice in place, and isReady then stays
    // false, so save() refuses to store those defaults.
    OptionsDialogViewModel model;
    if (capture.value) {
        model.imageFormat = capture.value->preferences.imageFormat;
        model.videoEncodeType = capture.value->preferences.videoEncodeType;
    }
    if (stream.value) model.preferredStreamFormat = *stream.value;
    model.isLoading = capture.isLoading() || stream.isLoading;
    model.isReady = capture.value.has_value() && stream.value.has_value();
    model.isSaving = false;
    // The first match wins. A capture error is reported even when a capture value exists, whereas
    // a stream error counts only while there is no stream value.
    if (capture.error) {
        model.errorMessage = QStringLiteral("Unable to load capture preferences: ") + *capture.error;
    } else if (stream.error && !stream.value) {
        model.errorMessage = QStringLiteral("Unable to load stream preference: ") + *stream.error;
    } else if (capture.value && capture.value->errorMessage) {
        model.errorMessage = capture.value->errorMessage;
    }
    return model;
}

OptionsDialogNotifier::OptionsDialogNotifier(CapturePreferencesNotifier& capture,
                                             LocalCameraStreamPreferenceNotifier& stream)
    : StateNotifier(composeViewModel(capture.state(), stream.state())), capture_(capture), stream_(stream) {
    capture_.listen(this, [this](const auto&, const auto&) { scheduleSync(); });
    stream_.listen(this, [this](const auto&, const auto&) { scheduleSync(); });
}

void OptionsDialogNotifier::scheduleSync() {
    // Several changes in one turn collapse into one update: with requests 1 and 2 queued, the
    // first callback sees 1 != 2 and returns, and only the second recomposes.
    const quint64 request = ++syncRequest_;
    // After the owner's change has settled, as a task of its own; gone with the notifier.
    QTimer::singleShot(0, this, [this, request] {
        if (request != syncRequest_ || state().isSaving) return;
        OptionsDialogViewModel next = composeViewModel(capture_.state(), stream_.state());
        next.isSaving = state().isSaving;
        setState(next);
    });
}

void OptionsDialogNotifier::selectPreferredStreamFormat(PreferredStreamFormat format) {
    OptionsDialogViewModel::Changes changes;
    // Fields left unset in Changes keep their current value, so the other choices and any error
    // message survive.
    changes.preferredStreamFormat = format;
    setState(state().copyWith(changes));
}

void OptionsDialogNotifier::selectImageFormat(SavedImageFormat format) {
    OptionsDialogViewModel::Changes changes;
    changes.imageFormat = format;
    setState(state().copyWith(changes));
}

void OptionsDialogNotifier::selectVideoEncodeType(VideoEncodeType type) {
    OptionsDialogViewModel::Changes changes;
    changes.videoEncodeType = type;
    setState(state().copyWith(changes));
}

QCoro::Task<bool> OptionsDialogNotifier::save() {
    if (!state().isReady || state().isSaving) co_return false;
    // The notifier can be destroyed while a save is suspended, so self is checked after each
    // co_await before any member is touched.
    QPointer<OptionsDialogNotifier> self(this);
    // A copy, so that a selection made during the first wait does not alter what is sent to the
    // second owner.
    const OptionsDialogViewModel choices = state();
    OptionsDialogViewModel::Changes saving;
    saving.isSaving = true;
    saving.clearError = true;
    setState(choices.copyWith(saving));
    try {
        auto capturing = capture_.updatePreferences(choices.imageFormat, choices.videoEncodeType);
        const bool captureSaved = co_await std::move(capturing);
        if (!self) co_return false;
        // Tried whatever the first answered; the first is not undone when this one fails.
        auto streaming = stream_.setPreferredFormat(choices.preferredStreamFormat);
        const bool streamSaved = co_await std::move(streaming);
        if (!self) co_return false;

        OptionsDialogViewModel next = composeViewModel(capture_.state(), stream_.state());
        // An owner's own message takes precedence; the general one only fills the gap, for
        // instance when the stream owner answers false and neither state carries an error.
        if (!next.errorMessage && !(captureSaved && streamSaved)) next.errorMessage = kUnableToSaveAllOptions;
        next.isSaving = false;
        // What was asked for before now is in this model already.
        ++syncRequest_;
        setState(next);
        if (captureSaved && streamSaved && !next.errorMessage) {
            devLogInfo(QStringLiteral("Options saved successfully."), kLogTag);
            co_return true;
        }
        co_return false;
    } catch (...) {
        devLogError(QStringLiteral("Failed to save options."), kLogTag, errorText(std::current_exception()));
        if (!self) co_return false;
        // Starts from the current state, not from the owners, so the user's selections remain for
        // another try. isSaving has to be cleared here, or later saves and synchronisations would
        // be refused.
        OptionsDialogViewModel::Changes failed;
        failed.isSaving = false;
        failed.errorMessage = kUnableToSaveAllOptions;
        setState(state().copyWith(failed));
        co_return false;
    }
}

}  // namespace zv
