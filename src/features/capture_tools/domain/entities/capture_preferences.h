/*
 * Holds the chosen snapshot format and recording codec, and pairs them with the progress and error
 * of saving them as one value that can be compared whole.
 */
#pragma once

#include <optional>

#include <QString>

#include "features/capture_tools/domain/entities/capture_media_formats.h"

namespace zv {

struct CapturePreferences {
    SavedImageFormat imageFormat = SavedImageFormat::jpg;
    VideoEncodeType videoEncodeType = VideoEncodeType::h264;

    friend bool operator==(const CapturePreferences&, const CapturePreferences&) = default;
};

struct CapturePreferencesState {
    CapturePreferences preferences;
    bool isSaving = false;
    std::optional<QString> errorMessage;

    // Keeps the preferences; the error is the given text, or none.
    CapturePreferencesState copyWith(bool saving, std::optional<QString> error = std::nullopt) const {
        // An error is not carried over: calling this without one clears the earlier message.
        return {preferences, saving, std::move(error)};
    }

    friend bool operator==(const CapturePreferencesState&, const CapturePreferencesState&) = default;
};

}  // namespace zv
