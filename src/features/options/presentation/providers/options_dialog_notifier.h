#pragma once

#include <variant>

#include <qcoro/qcorotask.h>

#include "core/di/auto_dispose_family.h"
#include "core/state/state_notifier.h"
#include "features/options/presentation/view_models/options_dialog_view_model.h"

namespace zv {

class CapturePreferencesNotifier;
class LocalCameraStreamPreferenceNotifier;
struct CapturePreferencesAsyncState;
struct LocalCameraStreamPreferenceState;

// One opening of the Options dialog: mirrors the capture preferences and the preferred stream
// format, holds the user's unsaved choices and saves them through their owners. A change of either
// owner replaces the unsaved choices with the owners' values.
class OptionsDialogNotifier : public StateNotifier<OptionsDialogViewModel> {
public:
    static inline const QString kLogTag = QStringLiteral("OptionsDialogNotifier");

    // Both owners outlive the notifier.
    OptionsDialogNotifier(CapturePreferencesNotifier& capture, LocalCameraStreamPreferenceNotifier& stream);

    void selectPreferredStreamFormat(PreferredStreamFormat format);
    void selectImageFormat(SavedImageFormat format);
    void selectVideoEncodeType(VideoEncodeType type);
    // Stores the three choices; true when both owners stored them and nothing is wrong. Refuses
    // (false) before both owners have values and while saving.
    QCoro::Task<bool> save();

    static OptionsDialogViewModel composeViewModel(const CapturePreferencesAsyncState& capture,
                                                   const LocalCameraStreamPreferenceState& stream);

private:
    void scheduleSync();

    CapturePreferencesNotifier& capture_;
    LocalCameraStreamPreferenceNotifier& stream_;
    // A synchronisation runs only when no later one was asked for and no save finished since.
    quint64 syncRequest_ = 0;
};

// A fresh notifier for each opening of the dialog, released when it closes.
extern const AutoDisposeFamily<OptionsDialogNotifier, std::monostate> optionsDialogProvider;

}  // namespace zv
