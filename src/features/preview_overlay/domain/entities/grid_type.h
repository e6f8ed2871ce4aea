#pragma once

#include <array>

#include <QString>

namespace zv {

// In this order; the member name is what the preference store keeps.
enum class GridType { off, ruleOfThirds, goldenRatio, crosshairs, square };

inline constexpr std::array<GridType, 5> kAllGridTypes{
    GridType::off, GridType::ruleOfThirds, GridType::goldenRatio, GridType::crosshairs, GridType::square};

// "off", "ruleOfThirds", ...
QString memberName(GridType type);
// "Off", "Rule of Thirds", ...
QString displayLabel(GridType type);
// The SVG asset: "grid_off", "grid_rule_of_thirds", ...
QString iconName(GridType type);
// Exact, case-sensitive match of a member name; anything else is off.
GridType gridTypeFromString(const QString& name);

struct GridState {
    bool isEnabled = false;
    GridType gridType = GridType::off;

    GridState withEnabled(bool enabled) const { return {enabled, gridType}; }
    GridState withGridType(GridType type) const { return {isEnabled, type}; }
    friend bool operator==(const GridState&, const GridState&) = default;
};

}  // namespace zv
