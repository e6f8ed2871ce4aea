#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "features/bralix/domain/entities/bralix_stream_format.h"

namespace zv {

// A resolution as the encoder panel offers it: "1280x720" (no blanks, unlike resolutionString).
QString bralixResolutionKey(const BralixStreamFormat& format);

struct BralixResolution {
    int width = 0;
    int height = 0;
    friend bool operator==(const BralixResolution&, const BralixResolution&) = default;
};

// Matching of wanted resolutions and frame rates against a camera's stream formats.
struct BralixFormatSelector {
    // Each resolution key once, widest first; equal widths keep the list's order.
    static QStringList getAvailableResolutions(const QList<BralixStreamFormat>& formats);
    // The frame rates offered at exactly that size, each once, highest first.
    static QList<int> getAvailableFramerates(const QList<BralixStreamFormat>& formats, int height, int width);
    // "1920x1080" gives 1920 by 1080; anything but two whole numbers that fit an int gives none.
    static std::optional<BralixResolution> parseResolution(const QString& key);
    static std::optional<BralixStreamFormat> findExactFormat(const QList<BralixStreamFormat>& formats,
                                                             int framerate, int height, int width);
    // At that size: the current frame rate when offered, else the highest one.
    static std::optional<BralixStreamFormat> selectFormatForResolution(
        const QList<BralixStreamFormat>& formats, int height, std::optional<int> currentFramerate, int width);
};

}  // namespace zv
