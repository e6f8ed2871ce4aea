#pragma once

#include <optional>

#include <QString>

namespace zv {

// The file format of snapshots, in the order whose positions are the image plug-in's codes.
enum class SavedImageFormat { bmp, png, jpg, raw };

// The codec of recordings: 0 FFV1, 1 H.264 for the recording plug-in.
enum class VideoEncodeType { ffv1, h264 };

// Shown in the options dialog and kept in the preferences, so they must stay stable between runs.
QString displayName(SavedImageFormat format);
QString displayName(VideoEncodeType type);
// Lower-case file extension without the dot ("jpg").
QString extension(SavedImageFormat format);
int nativeCode(SavedImageFormat format);
int nativeCode(VideoEncodeType type);

// The value whose display name equals the text exactly (case matters); nothing otherwise.
std::optional<SavedImageFormat> savedImageFormatFromDisplayName(const QString& text);
std::optional<VideoEncodeType> videoEncodeTypeFromDisplayName(const QString& text);

}  // namespace zv
