/*
 * Turns a grid type into its stored name, label and icon through one table indexed by the enum's
 * value, and finds a type from a stored name by comparing it with the same table's entries.
 */
#include "features/preview_overlay/domain/entities/grid_type.h"

namespace zv {

namespace {

struct GridTypeNames {
    const char* member;
    const char* label;
    const char* icon;
};

// Rows must follow the enum's order, because the value is the index: crosshairs is 3 and takes the
// fourth row.
constexpr std::array<GridTypeNames, 5> kGridTypeNames{{
    {"off", "Off", "grid_off"},
    {"ruleOfThirds", "Rule of Thirds", "grid_rule_of_thirds"},
    {"goldenRatio", "Golden Ratio", "grid_golden_ratio"},
    {"crosshairs", "Crosshairs", "grid_crosshairs"},
    {"square", "Square", "grid_square"},
}};

const GridTypeNames& namesOf(GridType type) { return kGridTypeNames[static_cast<std::size_t>(type)]; }

}  // namespace

QString memberName(GridType type) { return QString::fromLatin1(namesOf(type).member); }
QString displayLabel(GridType type) { return QString::fromLatin1(namesOf(type).label); }
QString iconName(GridType type) { return QString::fromLatin1(namesOf(type).icon); }

GridType gridTypeFromString(const QString& name) {
    for (GridType type : kAllGridTypes) {
        if (memberName(type) == name) return type;
    }
    return GridType::off;
}

}  // namespace zv
