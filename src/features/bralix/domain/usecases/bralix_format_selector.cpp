/*
 * Matches a wanted size and frame rate against a camera's stream formats, and turns sizes into
 * text keys and back. A key from getAvailableResolutions can go through parseResolution to get the
 * numbers the other lookups take. No state is kept between calls. The three lookups by size take
 * height before width, and as both are integers the compiler won't notice a swap.
 */
#include "features/bralix/domain/usecases/bralix_format_selector.h"

#include <algorithm>
#include <climits>

namespace zv {

namespace {

// A run of ASCII digits that fits an int; no sign, no blanks.
std::optional<int> wholeNumber(QStringView text) {
    if (text.isEmpty()) return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        // Checking after each digit keeps the value small enough for the next multiplication,
        // however long the text is: 2147483647 passes, 2147483648 gives none.
        if (value > INT_MAX) return std::nullopt;
    }
    return static_cast<int>(value);
}

// The number before the first "x"; 0 when it is not one.
int keyWidth(const QString& key) {
    const qsizetype x = key.indexOf(QLatin1Char('x'));
    return wholeNumber(QStringView(key).left(x < 0 ? key.size() : x)).value_or(0);
}

}  // namespace

QString bralixResolutionKey(const BralixStreamFormat& format) {
    return QString::number(format.width) + QLatin1Char('x') + QString::number(format.height);
}

QStringList BralixFormatSelector::getAvailableResolutions(const QList<BralixStreamFormat>& formats) {
    QStringList keys;
    for (const BralixStreamFormat& f : formats) {
        const QString key = bralixResolutionKey(f);
        if (!keys.contains(key)) keys << key;
    }
    // Widths are compared as numbers, since in descending text order "640x480" would come before
    // "1280x720".
    std::stable_sort(keys.begin(), keys.end(),
                     [](const QString& a, const QString& b) { return keyWidth(a) > keyWidth(b); });
    return keys;
}

QList<int> BralixFormatSelector::getAvailableFramerates(const QList<BralixStreamFormat>& formats, int height,
                                                        int width) {
    QList<int> rates;
    for (const BralixStreamFormat& f : formats) {
        if (f.width == width && f.height == height && !rates.contains(f.framerate)) rates << f.framerate;
    }
    std::sort(rates.begin(), rates.end(), std::greater<int>());
    return rates;
}

std::optional<BralixResolution> BralixFormatSelector::parseResolution(const QString& key) {
    const QStringList parts = key.split(QLatin1Char('x'));
    // The split keeps empty parts, so "1920x" passes here and fails on its empty height, while
    // "1x2x3" has three parts and fails at once.
    if (parts.size() != 2) return std::nullopt;
    const std::optional<int> width = wholeNumber(parts[0]);
    const std::optional<int> height = wholeNumber(parts[1]);
    if (!width || !height) return std::nullopt;
    return BralixResolution{*width, *height};
}

std::optional<BralixStreamFormat> BralixFormatSelector::findExactFormat(
    const QList<BralixStreamFormat>& formats, int framerate, int height, int width) {
    for (const BralixStreamFormat& f : formats) {
        if (f.width == width && f.height == height && f.framerate == framerate) return f;
    }
    return std::nullopt;
}

std::optional<BralixStreamFormat> BralixFormatSelector::selectFormatForResolution(
    const QList<BralixStreamFormat>& formats, int height, std::optional<int> currentFramerate, int width) {
    std::optional<BralixStreamFormat> highest;
    for (const BralixStreamFormat& f : formats) {
        if (f.width != width || f.height != height) continue;
        // The current rate wins even after a higher one was seen: with 60, 30 and 15 on offer, a
        // current rate of 30 gives 30, and 25 gives 60.
        if (currentFramerate && f.framerate == *currentFramerate) return f;
        // The strict comparison keeps the first of several formats with equal rates. When no
        // format has that size, the result stays empty.
        if (!highest || f.framerate > highest->framerate) highest = f;
    }
    return highest;
}

}  // namespace zv
