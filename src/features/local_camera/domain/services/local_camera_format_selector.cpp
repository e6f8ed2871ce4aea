/*
 * Ranks format entries and picks a starting one: an anchor entry fixes pixel format and
 * resolution, then ranking the entries that share both settles the frame rate.
 */
#include "features/local_camera/domain/services/local_camera_format_selector.h"

#include <algorithm>

namespace zv {

QList<LocalCameraFormatEntity> rankLocalCameraFormats(QList<LocalCameraFormatEntity> formats) {
    std::stable_sort(formats.begin(), formats.end(), [](const auto& a, const auto& b) {
        // Each key decides only when the two values differ, which keeps the ordering strict as
        // std::stable_sort requires.
        if (a.isSupported() != b.isSupported()) return a.isSupported();
        if (a.framerate != b.framerate) return a.framerate > b.framerate;
        return a.formatIndex < b.formatIndex;
    });
    return formats;
}

std::optional<int> LocalCameraFormatSelector::selectInitialFormatIndex(
    const QList<LocalCameraFormatEntity>& formats, PreferredStreamFormat preferred) const {
    if (formats.isEmpty()) return std::nullopt;
    const ZnImageFormat wanted = preferredStreamFormatImageFormat(preferred);
    auto anchor =
        std::find_if(formats.begin(), formats.end(), [&](const auto& f) { return f.format == wanted; });
    if (anchor == formats.end()) {
        anchor = std::find_if(formats.begin(), formats.end(), [](const auto& f) { return f.isSupported(); });
    }
    if (anchor == formats.end()) anchor = formats.begin();

    QList<LocalCameraFormatEntity> candidates;
    for (const auto& f : formats) {
        if (f.format == anchor->format && f.width == anchor->width && f.height == anchor->height)
            candidates.append(f);
    }
    // The anchor matches itself, so candidates is never empty and first() is valid. With supported
    // entries of 30 fps at index 4 and 60 fps at indexes 7 and 9, the result is 7.
    return rankLocalCameraFormats(candidates).first().formatIndex;
}

}  // namespace zv
