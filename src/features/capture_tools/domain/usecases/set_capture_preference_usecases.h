#pragma once

#include <memory>

#include "features/capture_tools/domain/entities/capture_media_formats.h"

namespace zv {

class Clipwright;
class Stillgrab;

// Hands the snapshot format to the image plug-in, whose encoder reads it globally.
// Throws ImageCaptureException.
class SetImageFormatPreferenceUseCase {
public:
    explicit SetImageFormatPreferenceUseCase(std::shared_ptr<Stillgrab> stillgrab)
        : stillgrab_(std::move(stillgrab)) {}
    void operator()(SavedImageFormat format) const;

private:
    std::shared_ptr<Stillgrab> stillgrab_;
};

// Hands the recording codec to the recording plug-in. Throws RecordingException.
class SetVideoEncodingPreferenceUseCase {
public:
    explicit SetVideoEncodingPreferenceUseCase(std::shared_ptr<Clipwright> clipwright)
        : clipwright_(std::move(clipwright)) {}
    void operator()(VideoEncodeType type) const;

private:
    std::shared_ptr<Clipwright> clipwright_;
};

}  // namespace zv
