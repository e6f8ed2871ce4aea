/*
 * Converts the preferred stream format to its display text, its SDK format and its debug text, and
 * finds it again from the display text. The reverse lookup walks the member list and reuses the
 * display names, so the two directions cannot drift apart.
 */
#include "features/local_camera/domain/entities/preferred_stream_format.h"

namespace zv {

// Built once on first use; the returned reference stays valid until the program's static objects
// are destroyed.
const std::vector<PreferredStreamFormat>& preferredStreamFormatMembers() {
    static const std::vector<PreferredStreamFormat> members{
        PreferredStreamFormat::yuy2, PreferredStreamFormat::uyvy, PreferredStreamFormat::nv12,
        PreferredStreamFormat::mjpg};
    return members;
}

QString preferredStreamFormatDisplayName(PreferredStreamFormat format) {
    switch (format) {
        case PreferredStreamFormat::yuy2:
            return QStringLiteral("YUY2");
        case PreferredStreamFormat::uyvy:
            return QStringLiteral("UYVY");
        case PreferredStreamFormat::nv12:
            return QStringLiteral("NV12");
        case PreferredStreamFormat::mjpg:
            return QStringLiteral("MJPEG");
    }
    return {};
}

ZnImageFormat preferredStreamFormatImageFormat(PreferredStreamFormat format) {
    switch (format) {
        case PreferredStreamFormat::yuy2:
            return ZnImageFormat::yuy2;
        case PreferredStreamFormat::uyvy:
            return ZnImageFormat::uyvy;
        case PreferredStreamFormat::nv12:
            return ZnImageFormat::nv12;
        case PreferredStreamFormat::mjpg:
            return ZnImageFormat::mjpg;
    }
    return ZnImageFormat::none;
}

// "MJPEG" finds mjpg, while "MJPG", "mjpeg" and an empty text give none, so the caller must have
// its own fallback.
std::optional<PreferredStreamFormat> preferredStreamFormatFromDisplayName(const QString& text) {
    for (PreferredStreamFormat f : preferredStreamFormatMembers()) {
        if (preferredStreamFormatDisplayName(f) == text) return f;
    }
    return std::nullopt;
}

QString preferredStreamFormatText(PreferredStreamFormat format) {
    // The enum value is the index, so the names must keep the declaration order: mjpg is 3 and
    // picks the fourth. A new member needs its name here too.
    static const char* const names[] = {"yuy2", "uyvy", "nv12", "mjpg"};
    return QStringLiteral("PreferredStreamFormat.") + QString::fromLatin1(names[static_cast<int>(format)]);
}

}  // namespace zv
