/*
 * Turns snapshot formats and recording codecs into display text, a file extension and an integer
 * code, and turns display text back into the enum value. The display names are the source of the
 * rest: the extension is the lower-case name, and the reverse lookups compare the text with the
 * name of each listed value. Changing a name therefore changes the extension and what stored text
 * is recognised.
 */
#include "features/capture_tools/domain/entities/capture_media_formats.h"

#include <array>

namespace zv {

namespace {
// A format left out here would still have a name but could not be found by it.
constexpr std::array kAllImageFormats{SavedImageFormat::bmp, SavedImageFormat::png, SavedImageFormat::jpg,
                                      SavedImageFormat::raw};
constexpr std::array kAllVideoEncodeTypes{VideoEncodeType::ffv1, VideoEncodeType::h264};
}  // namespace

QString displayName(SavedImageFormat format) {
    switch (format) {
        case SavedImageFormat::bmp:
            return QStringLiteral("BMP");
        case SavedImageFormat::png:
            return QStringLiteral("PNG");
        case SavedImageFormat::jpg:
            return QStringLiteral("JPG");
        case SavedImageFormat::raw:
            return QStringLiteral("RAW");
    }
    // Reached by a value outside the enumerators, such as one cast from a foreign integer; its
    // extension is then empty too.
    return {};
}

QString displayName(VideoEncodeType type) {
    return type == VideoEncodeType::ffv1 ? QStringLiteral("FFV1") : QStringLiteral("H264");
}

QString extension(SavedImageFormat format) { return displayName(format).toLower(); }

// The code is the enumerator's position, so jpg gives 2; reordering the enum changes the codes.
int nativeCode(SavedImageFormat format) { return static_cast<int>(format); }

int nativeCode(VideoEncodeType type) { return static_cast<int>(type); }

std::optional<SavedImageFormat> savedImageFormatFromDisplayName(const QString& text) {
    for (SavedImageFormat format : kAllImageFormats) {
        if (displayName(format) == text) return format;
    }
    return std::nullopt;
}

std::optional<VideoEncodeType> videoEncodeTypeFromDisplayName(const QString& text) {
    for (VideoEncodeType type : kAllVideoEncodeTypes) {
        if (displayName(type) == text) return type;
    }
    return std::nullopt;
}

}  // namespace zv
