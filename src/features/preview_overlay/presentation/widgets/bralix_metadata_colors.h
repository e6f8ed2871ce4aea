#pragma once

#include <optional>

#include <QColor>
#include <QSizeF>
#include <QString>

namespace zv {

// Colours of the inference overlay: a label that names a colour is drawn in it, anything else in
// a palette colour chosen by class id.
struct BralixMetadataColors {
    // "blue", "brown", "green", "orange", "red", "yellow" (trimmed, any case), else none.
    static std::optional<QColor> namedColor(const QString& label);
    // Entry |index| mod 8 of the palette; any index, the most negative included.
    static QColor paletteEntry(qint64 index);
    static QColor colorFor(qint64 classId, const QString& label);

    // WCAG 2 relative luminance of the colour (alpha ignored).
    static double relativeLuminance(const QColor& color);
    // Black on colours lighter than 0.45, white otherwise.
    static QColor textColorOn(const QColor& background);
};

struct BralixMetadataSizing {
    // The shorter side times 0.03, limited to 11 ... 16.
    static double boxLabelFontSize(QSizeF area);
};

}  // namespace zv
