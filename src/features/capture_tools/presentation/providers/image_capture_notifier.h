#pragma once

#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/state/state_notifier.h"
#include "features/capture_tools/domain/entities/capture_target.h"

namespace zv {

class CaptureImageUseCase;
class CapturePreferencesNotifier;
class CaptureToolEventNotifier;
class ManageMediaDirectoryUseCase;

struct ImageCaptureState {
    QString currentDirectory;
    bool isCapturing = false;

    friend bool operator==(const ImageCaptureState&, const ImageCaptureState&) = default;
};

// Loading until the media folder is known, then a value; an error when it could not be found.
struct ImageCaptureAsyncState {
    std::optional<ImageCaptureState> value;
    std::optional<QString> error;

    bool isLoading() const { return !value && !error; }
    friend bool operator==(const ImageCaptureAsyncState&, const ImageCaptureAsyncState&) = default;
};

// Behind the capture button: one snapshot at a time of the current capture target, reported
// through the capture-tool events. A snapshot overtaken by a change of target ends silently; one
// whose file is not where the message would name it is reported lost, never saved.
class ImageCaptureNotifier : public StateNotifier<ImageCaptureAsyncState> {
public:
    using CurrentTarget = StateNotifier<std::optional<CaptureTarget>>;

    // Borrowed, each for the life of the notifier.
    struct Dependencies {
        const CaptureImageUseCase* captureImage = nullptr;
        const ManageMediaDirectoryUseCase* mediaDirectory = nullptr;
        CurrentTarget* currentTarget = nullptr;
        CapturePreferencesNotifier* preferences = nullptr;
        CaptureToolEventNotifier* events = nullptr;
    };

    // Reads the media folder on the next turn of the event loop.
    explicit ImageCaptureNotifier(Dependencies use);

    // Ends when the snapshot has ended; never fails.
    QCoro::Task<> takeSnapshot();
    // Stores the folder; throws the media folder's refusal.
    void setDirectory(const QString& path);

private:
    void initialise();
    void targetChanged(const std::optional<CaptureTarget>& previous,
                       const std::optional<CaptureTarget>& next);

    Dependencies use_;
    int operation_ = 0;
};

}  // namespace zv
