/*
 * Lists the choices of pixel format, resolution and frame rate, and turns a choice back into a
 * format index. The listing methods consider only supported entries. The selectBy methods match
 * without that filter and let support merely rank, so an unsupported entry is returned when no
 * supported one matches. No state is kept: each call works on the formats passed in.
 */
#include "features/local_camera/domain/services/local_camera_streaming_format_selector.h"

#include <algorithm>
#include <functional>

#include "features/local_camera/domain/services/local_camera_format_selector.h"

namespace zv {

namespace {

QList<LocalCameraFormatEntity> where(const QList<LocalCameraFormatEntity>& formats,
                                     const std::function<bool(const LocalCameraFormatEntity&)>& keep) {
    QList<LocalCameraFormatEntity> out;
    for (const auto& f : formats) {
        if (keep(f)) out.append(f);
    }
    return out;
}

// Gives the format index of the top-ranked entry. The empty check must come first, since first()
// needs a non-empty list.
std::optional<int> bestIndex(const QList<LocalCameraFormatEntity>& entries) {
    if (entries.isEmpty()) return std::nullopt;
    return rankLocalCameraFormats(entries).first().formatIndex;
}

}  // namespace

QStringList LocalCameraStreamingFormatSelector::availableFormats(
    const QList<LocalCameraFormatEntity>& formats) const {
    QStringList names;
    for (const auto& f : formats) {
        if (f.isSupported() && !names.contains(f.formatDisplayName())) names.append(f.formatDisplayName());
    }
    std::sort(names.begin(), names.end());
    return names;
}

QStringList LocalCameraStreamingFormatSelector::resolutionsForFormat(
    const QString& format, const QList<LocalCameraFormatEntity>& formats) const {
    auto entries =
        where(formats, [&](const auto& f) { return f.isSupported() && f.formatDisplayName() == format; });
    // Sorting the numbers rather than the texts puts width 640 before 1920, which text order would
    // reverse. This has to happen before the texts are collected, as they are appended in this
    // order.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        if (a.width != b.width) return a.width < b.width;
        if (a.height != b.height) return a.height < b.height;
        return a.formatIndex < b.formatIndex;
    });
    QStringList resolutions;
    for (const auto& f : entries) {
        // One resolution can occur in several entries, for example at 30 and 60 fps, but is listed
        // once.
        if (!resolutions.contains(f.resolutionString())) resolutions.append(f.resolutionString());
    }
    return resolutions;
}

QList<int> LocalCameraStreamingFormatSelector::frameratesForFormatAndResolution(
    const QString& format, const QList<LocalCameraFormatEntity>& formats, const QString& resolution) const {
    QList<int> rates;
    for (const auto& f : formats) {
        if (f.isSupported() && f.formatDisplayName() == format && f.resolutionString() == resolution &&
            !rates.contains(f.framerate)) {
            rates.append(f.framerate);
        }
    }
    std::sort(rates.begin(), rates.end(), std::greater<int>());
    return rates;
}

std::optional<int> LocalCameraStreamingFormatSelector::selectByFormat(
    const QString& format, const QList<LocalCameraFormatEntity>& formats,
    const QString& currentResolution) const {
    const auto ofFormat = where(formats, [&](const auto& f) { return f.formatDisplayName() == format; });
    const auto atResolution =
        where(ofFormat, [&](const auto& f) { return f.resolutionString() == currentResolution; });
    // With no entry at the current resolution, the ranking runs over all resolutions of the
    // format, so the highest supported frame rate wins whatever its size. An unknown format leaves
    // both lists empty and gives nullopt.
    return bestIndex(atResolution.isEmpty() ? ofFormat : atResolution);
}

std::optional<int> LocalCameraStreamingFormatSelector::selectByResolution(
    const QString& format, const QList<LocalCameraFormatEntity>& formats, const QString& resolution) const {
    // Unlike selectByFormat there is no fallback: a resolution the format lacks gives nullopt.
    return bestIndex(where(formats, [&](const auto& f) {
        return f.formatDisplayName() == format && f.resolutionString() == resolution;
    }));
}

std::optional<int> LocalCameraStreamingFormatSelector::selectByFramerate(
    const QString& format, const QString& resolution, const QList<LocalCameraFormatEntity>& formats,
    int framerate) const {
    auto entries = where(formats, [&](const auto& f) {
        return f.formatDisplayName() == format && f.resolutionString() == resolution &&
               f.framerate == framerate;
    });
    if (entries.isEmpty()) return std::nullopt;
    // The entries left share one frame rate, so only support and then the lower index separate
    // them: a supported entry at index 5 beats an unsupported one at index 2.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        if (a.isSupported() != b.isSupported()) return a.isSupported();
        return a.formatIndex < b.formatIndex;
    });
    return entries.first().formatIndex;
}

}  // namespace zv
