/*
 * Turns the slot enums into strings by switch. The Name functions give the enumerator as written
 * in code, and the Text functions put the enum's type name and a dot before it, so a rename of an
 * enumerator has to be repeated here by hand.
 */
#include "features/simulation/grid/domain/entities/simulation_slot_enums.h"

namespace zv {

// The label is worded apart from the name: ospProfile gives "OSP Profile" here and "ospProfile"
// from simulationConfigTypeName, so the two cannot be swapped.
QString simulationConfigTypeLabel(SimulationConfigType type) {
    switch (type) {
        case SimulationConfigType::defaultConfig:
            return QStringLiteral("Default");
        case SimulationConfigType::ospProfile:
            return QStringLiteral("OSP Profile");
        case SimulationConfigType::profile:
            return QStringLiteral("Profile");
    }
    // Only a value outside the enum gets here and yields a null QString. The switch has no
    // default, which lets compilers warn when a new enumerator is not handled.
    return {};
}

QString simulationConfigTypeName(SimulationConfigType type) {
    switch (type) {
        case SimulationConfigType::defaultConfig:
            return QStringLiteral("defaultConfig");
        case SimulationConfigType::ospProfile:
            return QStringLiteral("ospProfile");
        case SimulationConfigType::profile:
            return QStringLiteral("profile");
    }
    return {};
}

QString simulationConfigTypeText(SimulationConfigType type) {
    // For ospProfile this gives "SimulationConfigType.ospProfile"; a value outside the enum leaves
    // just the prefix with its dot.
    return QStringLiteral("SimulationConfigType.") + simulationConfigTypeName(type);
}

QString simulationSlotStatusName(SimulationSlotStatus status) {
    switch (status) {
        case SimulationSlotStatus::empty:
            return QStringLiteral("empty");
        case SimulationSlotStatus::ready:
            return QStringLiteral("ready");
        case SimulationSlotStatus::streaming:
            return QStringLiteral("streaming");
    }
    return {};
}

QString simulationSlotStatusText(SimulationSlotStatus status) {
    return QStringLiteral("SimulationSlotStatus.") + simulationSlotStatusName(status);
}

QString simulationSlotRestartStrategyName(SimulationSlotRestartStrategy strategy) {
    switch (strategy) {
        case SimulationSlotRestartStrategy::none:
            return QStringLiteral("none");
        case SimulationSlotRestartStrategy::slotRestart:
            return QStringLiteral("slotRestart");
        case SimulationSlotRestartStrategy::globalLocalRestart:
            return QStringLiteral("globalLocalRestart");
    }
    // As in the other switches, a null string stands for a value that is no enumerator.
    return {};
}

QString simulationSlotRestartStrategyText(SimulationSlotRestartStrategy strategy) {
    return QStringLiteral("SimulationSlotRestartStrategy.") + simulationSlotRestartStrategyName(strategy);
}

QString simulationSlotAssignmentEventTypeName(SimulationSlotAssignmentEventType type) {
    switch (type) {
        case SimulationSlotAssignmentEventType::assigned:
            return QStringLiteral("assigned");
        case SimulationSlotAssignmentEventType::updated:
            return QStringLiteral("updated");
    }
    return {};
}

QString simulationSlotAssignmentEventTypeText(SimulationSlotAssignmentEventType type) {
    return QStringLiteral("SimulationSlotAssignmentEventType.") + simulationSlotAssignmentEventTypeName(type);
}

}  // namespace zv
