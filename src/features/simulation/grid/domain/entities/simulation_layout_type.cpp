/*
 * Answers every question about a grid layout from one table, so slot count, rows, columns, icon
 * and name of a layout are kept side by side. The public functions each pick one field of the row
 * they look up.
 */
#include "features/simulation/grid/domain/entities/simulation_layout_type.h"

namespace zv {

namespace {

struct SimulationLayoutFacts {
    int slotCount;
    int rows;
    int columns;
    const char* icon;
    const char* name;
};

// Each row must keep slotCount equal to rows times columns, as in 2 * 4 = 8. The strings are
// literals, so the pointers stay valid in the returned copy.
SimulationLayoutFacts simulationLayoutFacts(SimulationLayoutType layout) {
    switch (layout) {
        case SimulationLayoutType::simulation8:
            return {8, 2, 4, "simulation8", "simulation8"};
        case SimulationLayoutType::simulation4:
            return {4, 2, 2, "simulation4", "simulation4"};
        case SimulationLayoutType::simulation:
            // Here icon and name differ, so neither can stand in for the other.
            return {2, 1, 2, "simulation2", "simulation"};
        case SimulationLayoutType::simulation1:
            return {1, 1, 1, "simulation1", "simulation1"};
    }
    // Reached only by a value outside the enum, which is treated as the one-slot layout.
    return {1, 1, 1, "simulation1", "simulation1"};
}

}  // namespace

int simulationLayoutSlotCount(SimulationLayoutType layout) { return simulationLayoutFacts(layout).slotCount; }
int simulationLayoutRows(SimulationLayoutType layout) { return simulationLayoutFacts(layout).rows; }
int simulationLayoutColumns(SimulationLayoutType layout) { return simulationLayoutFacts(layout).columns; }
QString simulationLayoutIcon(SimulationLayoutType layout) {
    return QString::fromLatin1(simulationLayoutFacts(layout).icon);
}
QString simulationLayoutTypeName(SimulationLayoutType layout) {
    return QString::fromLatin1(simulationLayoutFacts(layout).name);
}
QString simulationLayoutTypeText(SimulationLayoutType layout) {
    return QStringLiteral("SimulationLayoutType.") + simulationLayoutTypeName(layout);
}

}  // namespace zv
