#pragma once

#include <optional>

#include <QList>
#include <QSet>

#include <qcoro/qcorotask.h>

#include "features/simulation/grid/domain/entities/simulation_slot_configuration_target.h"

namespace zv {

class ConfigureSimulationSlotUseCase;
class SimulationSlotSnapshotService;
class StopLocalSimulationSlotsUseCase;
class StreamAllSimulationSlotsUseCase;

// A batch that changes a streaming local slot: every streaming local slot stops, the targets are
// configured side by side on one working list, and all slots stream again. A failed batch streams
// again the local slots it stopped.
class ConfigureSimulationTargetsWithLocalRestartUseCase {
public:
    static constexpr const char* kLogTag = "ConfigureSimulationTargetsWithLocalRestartUseCase";

    // All borrowed: they live for the run.
    ConfigureSimulationTargetsWithLocalRestartUseCase(ConfigureSimulationSlotUseCase& configureSlot,
                                                      StopLocalSimulationSlotsUseCase& stopLocal,
                                                      StreamAllSimulationSlotsUseCase& streamAll,
                                                      const SimulationSlotSnapshotService& snapshots)
        : configureSlot_(configureSlot),
          stopLocal_(stopLocal),
          streamAll_(streamAll),
          snapshots_(snapshots) {}

    // Passes on an error of its collaborators, after the stopped slots were streamed again.
    QCoro::Task<ConfigureSimulationTargetsWithLocalRestartResult> operator()(
        SimulationConfigType configType, std::optional<int> profileIndex, SimulationSlotList slotList,
        QList<SimulationSlotConfigurationTarget> targets);

private:
    QCoro::Task<ConfigureSimulationTargetsWithLocalRestartResult> applyTargets(
        SimulationSlotList working, SimulationConfigType configType, std::optional<int> profileIndex,
        QList<SimulationSlotConfigurationTarget> targets);
    QCoro::Task<> recoverStoppedLocalSlots(SimulationSlotList slotList, QSet<int> stopped);

    ConfigureSimulationSlotUseCase& configureSlot_;
    StopLocalSimulationSlotsUseCase& stopLocal_;
    StreamAllSimulationSlotsUseCase& streamAll_;
    const SimulationSlotSnapshotService& snapshots_;
};

}  // namespace zv
