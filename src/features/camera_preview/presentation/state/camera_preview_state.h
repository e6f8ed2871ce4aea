#pragma once

#include <optional>

#include <QString>

#include "features/camera_preview/domain/entities/camera_preview_target.h"

namespace zv {

struct CameraPreviewStateChanges;

// The main preview as the notifier holds it.
struct CameraPreviewState {
    std::optional<CameraPreviewTarget> target{};
    bool isStreaming = false;
    // A start or stop runs, or a caller holds the preview between a stop and its restart.
    bool isLoading = false;
    // The last start, stop or stream failure.
    std::optional<QString> errorMessage{};
    // The path whose texture and frame rate belong to the running local stream.
    std::optional<QString> localTextureDevicePath{};
    std::optional<QString> bralixRtspUrl{};
    // Changing it makes the Bralix player start anew.
    int bralixPlayerGeneration = 0;
    std::optional<double> latestFps{};

    // A field left out keeps its value; a clear flag empties its field whatever value is given.
    CameraPreviewState copyWith(const CameraPreviewStateChanges& changes) const;

    friend bool operator==(const CameraPreviewState&, const CameraPreviewState&) = default;
};

struct CameraPreviewStateChanges {
    std::optional<CameraPreviewTarget> target{};
    std::optional<bool> isStreaming{};
    std::optional<bool> isLoading{};
    std::optional<QString> errorMessage{};
    std::optional<QString> localTextureDevicePath{};
    std::optional<QString> bralixRtspUrl{};
    std::optional<int> bralixPlayerGeneration{};
    std::optional<double> latestFps{};
    bool clearErrorMessage = false;
    bool clearLocalTextureDevicePath = false;
    bool clearBralixRtspUrl = false;
    bool clearLatestFps = false;
};

}  // namespace zv
