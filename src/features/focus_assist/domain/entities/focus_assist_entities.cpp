/*
 * Supplies the display texts of the focus settings and turns a region mode into frame fractions.
 */
#include "features/focus_assist/domain/entities/focus_assist_entities.h"

namespace zv {

QString label(FocusAlgorithm algorithm) {
    switch (algorithm) {
        case FocusAlgorithm::tenengrad:
            return QStringLiteral("Tenengrad");
        case FocusAlgorithm::brenner:
            return QStringLiteral("Brenner");
        case FocusAlgorithm::laplacian:
            return QStringLiteral("Laplacian");
    }
    // A value outside the enumerators gives an empty text.
    return {};
}

QString shortLabel(FocusAlgorithm algorithm) {
    switch (algorithm) {
        case FocusAlgorithm::tenengrad:
            return QStringLiteral("TEN");
        case FocusAlgorithm::brenner:
            return QStringLiteral("BRN");
        case FocusAlgorithm::laplacian:
            return QStringLiteral("LAP");
    }
    return {};
}

QString label(FocusRoiMode mode) {
    return mode == FocusRoiMode::center ? QStringLiteral("Center") : QStringLiteral("Full frame");
}

FocusRoiRect FocusRoiRect::forMode(FocusRoiMode mode) {
    // Offset and size, not two corners: 0.3 + 0.4 leaves 0.3 on the far side. In a 1920 x 1080
    // frame this covers x 576 to 1344 and y 324 to 756.
    if (mode == FocusRoiMode::center) return {0.3, 0.3, 0.4, 0.4};
    return {0.0, 0.0, 1.0, 1.0};
}

}  // namespace zv
