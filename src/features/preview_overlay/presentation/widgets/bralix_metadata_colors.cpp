/*
 * Chooses colours and label sizes for drawn inference results. A label that names a known colour
 * gets that colour, and other labels get a palette entry picked by class id, so a class keeps its
 * colour from frame to frame. Text colour follows from the background's luminance, and the font
 * size from the shorter side of the area.
 */
#include "features/preview_overlay/presentation/widgets/bralix_metadata_colors.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zv {

namespace {

struct NamedColor {
    const char* name;
    QRgb argb;
};

constexpr std::array<NamedColor, 6> kNamedColors{{{"blue", 0xFF2196F3},
                                                  {"brown", 0xFF8D6E63},
                                                  {"green", 0xFF00C853},
                                                  {"orange", 0xFFFF9800},
                                                  {"red", 0xFFFF5252},
                                                  {"yellow", 0xFFFFD54F}}};

constexpr std::array<QRgb, 8> kPalette{0xFF00E5FF, 0xFFFFD54F, 0xFFFF5252, 0xFF69F0AE,
                                       0xFFE040FB, 0xFFFF8A65, 0xFF40C4FF, 0xFFAEEA00};

// Undoes the sRGB gamma curve, as luminance weights apply to linear light.
double linearChannel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

}  // namespace

std::optional<QColor> BralixMetadataColors::namedColor(const QString& label) {
    // The whole label has to match: " Red " finds red, while "red car" falls back to the palette.
    const QString key = label.trimmed().toLower();
    for (const NamedColor& named : kNamedColors) {
        if (key == QLatin1String(named.name)) return QColor::fromRgba(named.argb);
    }
    return std::nullopt;
}

QColor BralixMetadataColors::paletteEntry(qint64 index) {
    // The remainder first: negating the most negative id would overflow.
    const qint64 remainder = index % qint64(kPalette.size());
    // With eight entries, id -11 leaves remainder -3 and takes entry 3, the same as id 11.
    return QColor::fromRgba(kPalette[std::size_t(remainder < 0 ? -remainder : remainder)]);
}

QColor BralixMetadataColors::colorFor(qint64 classId, const QString& label) {
    if (const std::optional<QColor> named = namedColor(label)) return *named;
    return paletteEntry(classId);
}

double BralixMetadataColors::relativeLuminance(const QColor& color) {
    return 0.2126 * linearChannel(color.redF()) + 0.7152 * linearChannel(color.greenF()) +
           0.0722 * linearChannel(color.blueF());
}

QColor BralixMetadataColors::textColorOn(const QColor& background) {
    // The yellow above has a luminance of about 0.69 and gets black text; the red, at about 0.28,
    // gets white.
    return relativeLuminance(background) > 0.45 ? QColor(Qt::black) : QColor(Qt::white);
}

double BralixMetadataSizing::boxLabelFontSize(QSizeF area) {
    const double shorter = std::min(std::abs(area.width()), std::abs(area.height()));
    // A shorter side of 400 gives 12, while 300 would give 9 and is raised to 11.
    return std::clamp(shorter * 0.03, 11.0, 16.0);
}

}  // namespace zv
