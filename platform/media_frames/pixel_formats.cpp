/*
 * Maps pixel format codes to names and back through one constant table, and computes frame sizes
 * with a separate switch, so a new format has to be added to the table, the switch and the range
 * test alike.
 */
#include "media_frames/pixel_formats.h"

#include <array>
#include <limits>

namespace zv::media {

namespace {

struct Named {
    int code;
    std::string_view name;
};

// The count must match the entries: a spare element would be code 0 with an empty name, and empty
// text would then parse as 0 instead of -1.
constexpr std::array<Named, 10> kNames{{{pixel::none, "NONE"},
                                        {pixel::yuy2, "YUY2"},
                                        {pixel::uyvy, "UYVY"},
                                        {pixel::nv12, "NV12"},
                                        {pixel::mjpg, "MJPG"},
                                        {pixel::bgra, "BGRA"},
                                        {pixel::bgrx, "BGRX"},
                                        {pixel::bgr, "BGR"},
                                        {pixel::rgb16, "RGB16"},
                                        {pixel::rgb, "RGB"}}};

// Folds ASCII letters only, whatever the locale; the length check keeps b[i] in range.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

}  // namespace

// Relies on the codes running without gaps from yuy2 to rgb.
bool isKnownFormat(int format) { return format >= pixel::yuy2 && format <= pixel::rgb; }

std::size_t rawFrameSize(int format, int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    // Widened before multiplying, since 50000 x 50000 already overflows int.
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Room for the largest format (4 bytes a pixel) and its arithmetic.
    if (pixels > std::numeric_limits<std::size_t>::max() / 8) return 0;
    switch (format) {
        case pixel::yuy2:
        case pixel::uyvy:
        case pixel::rgb16:
            return pixels * 2;
        case pixel::nv12:
            // A 3x3 frame takes 9 luma bytes plus 2 * (2 * 2) chroma bytes, 17 in all.
            return pixels + 2 * (((static_cast<std::size_t>(width) + 1) / 2) *
                                 ((static_cast<std::size_t>(height) + 1) / 2));
        case pixel::bgra:
        case pixel::bgrx:
            return pixels * 4;
        case pixel::bgr:
        case pixel::rgb:
            return pixels * 3;
        default:
            return 0;
    }
}

std::string_view pixelFormatName(int code) {
    for (const Named& n : kNames) {
        if (n.code == code) return n.name;
    }
    return {};
}

int pixelFormatCode(std::string_view name) {
    // The table holds one name per code, so this second spelling is matched apart from it.
    if (equalIgnoringCase(name, "MJPEG")) return pixel::mjpg;
    for (const Named& n : kNames) {
        if (equalIgnoringCase(name, n.name)) return n.code;
    }
    // Not 0, which is the answer for "NONE".
    return -1;
}

}  // namespace zv::media
