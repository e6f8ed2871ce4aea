#pragma once

#include "features/capture_tools/domain/entities/capture_media_formats.h"

namespace zv {

class Clipwright;
class Stillgrab;

// Hands the snapshot format to the image plug-in, whose encoder reads it globally.
// Throws ImageCaptureException.
class SetImageFormatPreferenceUseCase {
public:
    explicit SetImageFormatPreferenceUseCase(Stillgrab& stillgrab) : stillgrab_(stillgrab) {}
    void operator()(SavedImageFormat format) const;

private:
    Stillgrab& stillgrab_;
};

// Hands the recording codec to the recording plug-in. Throws RecordingException.
class SetVideoEncodingPreferenceUseCase {
public:
    explicit SetVideoEncodingPreferenceUseCase(Clipwright& clipwright) : clipwright_(clipwright) {}
    void operator()(VideoEncodeType type) const;

private:
    Clipwright& clipwright_;
};

}  // namespace zv
