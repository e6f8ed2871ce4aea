#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"

namespace zv {

class CameraInformationNotifier;
class LocalCameraMainSessionStore;
class LocalCameraStreamingFormatNotifier;
class PreparedLocalCamera;
struct LocalCameraStreamingFormatState;
struct MainCameraState;

// What the streaming format panel shows of the main local camera's formats.
struct LocalCameraStreamingFormatViewModel {
    bool isBusy = false;
    // A camera is there and offers at least one pixel format the application can stream.
    bool canSelect = false;
    std::optional<QString> errorMessage{};
    std::optional<QString> selectedFormat{};
    std::optional<QString> selectedResolution{};
    std::optional<int> selectedFramerate{};
    QStringList formats{};
    // Of the selected pixel format.
    QStringList resolutions{};
    // Of the selected pixel format and resolution, highest first.
    QList<int> framerates{};

    // Positions of the selected values in their lists; none when unset or not listed.
    std::optional<int> selectedFormatIndex() const;
    std::optional<int> selectedResolutionIndex() const;
    std::optional<int> selectedFramerateIndex() const;

    // camera: the main session's camera, else the main camera state's local camera, else none.
    static LocalCameraStreamingFormatViewModel from(const LocalCameraStreamingFormatState& state,
                                                    const MainCameraState& mainCamera,
                                                    const PreparedLocalCamera* camera);

    friend bool operator==(const LocalCameraStreamingFormatViewModel&,
                           const LocalCameraStreamingFormatViewModel&) = default;
};

// Rebuilt whenever the panel's state or the main camera changes; the session store is read, not
// watched (it changes together with the main camera state).
class LocalCameraStreamingFormatViewModelNotifier
    : public StateNotifier<LocalCameraStreamingFormatViewModel> {
public:
    LocalCameraStreamingFormatViewModelNotifier(LocalCameraStreamingFormatNotifier& formats,
                                                CameraInformationNotifier& camera,
                                                const LocalCameraMainSessionStore& store);

    LocalCameraStreamingFormatNotifier& notifier() const { return formats_; }

private:
    LocalCameraStreamingFormatViewModel compute() const;

    LocalCameraStreamingFormatNotifier& formats_;
    CameraInformationNotifier& camera_;
    const LocalCameraMainSessionStore& store_;
};

extern const Provider<LocalCameraStreamingFormatViewModelNotifier>
    localCameraStreamingFormatViewModelProvider;

}  // namespace zv
