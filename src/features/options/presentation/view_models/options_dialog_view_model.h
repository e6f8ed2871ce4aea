#pragma once

#include <optional>

#include <QString>

#include "features/capture_tools/domain/entities/capture_media_formats.h"
#include "features/local_camera/domain/entities/preferred_stream_format.h"

namespace zv {

// The three choices of the Options dialog and how far their owners are.
struct OptionsDialogViewModel {
    SavedImageFormat imageFormat = SavedImageFormat::jpg;
    VideoEncodeType videoEncodeType = VideoEncodeType::h264;
    PreferredStreamFormat preferredStreamFormat = PreferredStreamFormat::mjpg;
    bool isLoading = false;  // either owner is loading
    bool isReady = false;    // both owners hold a value
    bool isSaving = false;
    std::optional<QString> errorMessage;

    // isLoading and isReady are always kept; clearError drops the message, else a given one
    // replaces it.
    struct Changes {
        std::optional<SavedImageFormat> imageFormat;
        std::optional<VideoEncodeType> videoEncodeType;
        std::optional<PreferredStreamFormat> preferredStreamFormat;
        std::optional<bool> isSaving;
        std::optional<QString> errorMessage;
        bool clearError = false;
    };
    OptionsDialogViewModel copyWith(const Changes& changes) const {
        OptionsDialogViewModel next = *this;
        if (changes.imageFormat) next.imageFormat = *changes.imageFormat;
        if (changes.videoEncodeType) next.videoEncodeType = *changes.videoEncodeType;
        if (changes.preferredStreamFormat) next.preferredStreamFormat = *changes.preferredStreamFormat;
        if (changes.isSaving) next.isSaving = *changes.isSaving;
        if (changes.clearError) {
            next.errorMessage.reset();
        } else if (changes.errorMessage) {
            next.errorMessage = changes.errorMessage;
        }
        return next;
    }

    friend bool operator==(const OptionsDialogViewModel&, const OptionsDialogViewModel&) = default;
};

}  // namespace zv
