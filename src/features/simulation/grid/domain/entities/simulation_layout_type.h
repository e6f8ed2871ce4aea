#pragma once

#include <array>

#include <QString>

namespace zv {

// The grid's layouts, in the order the layout buttons show them.
enum class SimulationLayoutType { simulation8, simulation4, simulation, simulation1 };

inline constexpr std::array<SimulationLayoutType, 4> kSimulationLayoutTypes{
    SimulationLayoutType::simulation8, SimulationLayoutType::simulation4, SimulationLayoutType::simulation,
    SimulationLayoutType::simulation1};

// The number of visible slots; rows times columns.
int simulationLayoutSlotCount(SimulationLayoutType layout);
int simulationLayoutRows(SimulationLayoutType layout);
int simulationLayoutColumns(SimulationLayoutType layout);
// The SVG asset drawn on the layout's button ("simulation2" for the two-slot layout).
QString simulationLayoutIcon(SimulationLayoutType layout);
// "simulation8", as log data carry it.
QString simulationLayoutTypeName(SimulationLayoutType layout);
// "SimulationLayoutType.simulation8"
QString simulationLayoutTypeText(SimulationLayoutType layout);

}  // namespace zv
