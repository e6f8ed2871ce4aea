// One AVI file being written. The writer (FFmpeg) is a library of its own beside the plug-in,
// libclipwright_avi.so, opened with the first recording: the application maps FFmpeg only once
// something is recorded. Both sides are built from this header in the same build.
#pragma once

#include <cstddef>
#include <cstdint>

namespace clipwright {

// Result codes shared by the channel methods and the direct entry points.
inline constexpr std::int32_t kSuccess = 0;
inline constexpr std::int32_t kAlreadyRecording = -1;
inline constexpr std::int32_t kNotRecording = -2;
inline constexpr std::int32_t kGeneralError = -3;
inline constexpr std::int32_t kInvalidArguments = -4;
inline constexpr std::int32_t kInitializationFailed = -5;

enum class Codec { ffv1 = 0, h264 = 1 };

// Used by one thread at a time; destroying it frees everything (a file not finished stays incomplete).
// The file keeps room reserved ahead of what it holds for the frames' index: a file system that fills
// up refuses the reservation before a frame, so the frames already in the file can still be indexed.
class AviFile {
public:
    virtual ~AviFile() = default;
    // Encodes one camera frame (any pixel format, scaled to the file's size) as the file's frame
    // `slot` (its time in frames of the file's rate; each slot later than the one before). The
    // frames between two slots are left empty in the file, which players show as the previous
    // picture. False when the encoder or the file failed, or the file system has no room for the
    // frame (failure() says why). A frame that cannot be decoded is left out and answers true.
    virtual bool addPicture(const std::uint8_t* data, std::size_t size, int width, int height,
                            int pixelFormat, std::int64_t slot) = 0;
    // Flushes the encoder and writes the index; false when either failed. The file is made to last
    // `length` frames when its pictures end sooner (the last picture stays on screen until then).
    // After a failed addPicture, indexes the frames already written; a file this created that holds
    // no frame is removed. The file is closed either way.
    virtual bool finish(std::int64_t length) = 0;
    // The file's length in frames of its rate, empty frames included.
    virtual std::int64_t length() const = 0;
    // The first failure, as a sentence without a full stop ("Cannot write video.avi: No space left
    // on device"); empty while nothing failed.
    virtual const char* failure() const = 0;
};

// Opens the encoder and the file: kSuccess and *file (owned by the caller), or an error code and,
// when the reason is known, a sentence in why (cut to whySize, always terminated).
using OpenAviFileFunction = std::int32_t (*)(const char* outputPath, Codec codec, int width, int height,
                                             int fps, AviFile** file, char* why, std::size_t whySize);
// Named with its version: a writer library from another build is refused, not misused.
inline constexpr const char* kAviLibrary = "libclipwright_avi.so";
inline constexpr const char* kOpenAviFileSymbol = "clipwright_open_avi_file_v3";

}  // namespace clipwright
