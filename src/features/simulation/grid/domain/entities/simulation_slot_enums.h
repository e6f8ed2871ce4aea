/*
 * Fixed sets of values that describe a simulation slot: how its camera is configured, its status,
 * its restart strategy and the kind of an assignment event. Each set comes with functions that
 * turn a value into text, and the configuration types also have an array for walking them in
 * order.
 */
#pragma once

#include <array>

#include <QString>

namespace zv {

// How a slot's camera is configured, in the order the slot editor lists them.
enum class SimulationConfigType { defaultConfig, ospProfile, profile };

// The size is written out and nothing ties the array to the enum, so a new enumerator must be
// added here by hand too.
inline constexpr std::array<SimulationConfigType, 3> kSimulationConfigTypes{
    SimulationConfigType::defaultConfig, SimulationConfigType::ospProfile, SimulationConfigType::profile};

// "Default", "OSP Profile", "Profile"
QString simulationConfigTypeLabel(SimulationConfigType type);
QString simulationConfigTypeName(SimulationConfigType type);
// "SimulationConfigType.defaultConfig"
QString simulationConfigTypeText(SimulationConfigType type);

enum class SimulationSlotStatus { empty, ready, streaming };
QString simulationSlotStatusName(SimulationSlotStatus status);
QString simulationSlotStatusText(SimulationSlotStatus status);

enum class SimulationSlotRestartStrategy { none, slotRestart, globalLocalRestart };
QString simulationSlotRestartStrategyName(SimulationSlotRestartStrategy strategy);
QString simulationSlotRestartStrategyText(SimulationSlotRestartStrategy strategy);

enum class SimulationSlotAssignmentEventType { assigned, updated };
QString simulationSlotAssignmentEventTypeName(SimulationSlotAssignmentEventType type);
QString simulationSlotAssignmentEventTypeText(SimulationSlotAssignmentEventType type);

}  // namespace zv
