#pragma once

#include <optional>

#include <QList>

#include <qcoro/qcorotask.h>

#include "features/simulation/grid/domain/entities/simulation_slot_configuration_target.h"

namespace zv {

class ConfigureSimulationSlotUseCase;
class ConfigureSimulationTargetsWithLocalRestartUseCase;
class SimulationSlotConfigPreferenceStore;
class SimulationSlotRestartPolicy;
class SimulationSlotSnapshotService;
class StreamAllSimulationSlotsUseCase;

// Configures a batch of slots with one configuration.
class SimulationTargetsConfigurator {
public:
    virtual ~SimulationTargetsConfigurator() = default;
    virtual QCoro::Task<ConfigureSimulationTargetsResult> operator()(
        SimulationConfigType configType, std::optional<int> profileIndex, SimulationSlotList slotList,
        QList<SimulationSlotConfigurationTarget> targets) = 0;
};

// The batch: when it changes a streaming local slot, the configuration with local restart; else
// one target after the other, each on the list the one before left, a streaming network camera
// slot restarted right after its change. Targets before a failing one stay configured.
class ConfigureSimulationTargetsUseCase final : public SimulationTargetsConfigurator {
public:
    // All borrowed: they live for the run.
    struct Collaborators {
        ConfigureSimulationSlotUseCase& configureSlot;
        ConfigureSimulationTargetsWithLocalRestartUseCase& withLocalRestart;
        StreamAllSimulationSlotsUseCase& streamAll;
        SimulationSlotConfigPreferenceStore& preferences;
        const SimulationSlotRestartPolicy& restartPolicy;
        const SimulationSlotSnapshotService& snapshots;
    };

    explicit ConfigureSimulationTargetsUseCase(Collaborators collaborators) : c_(collaborators) {}

    QCoro::Task<ConfigureSimulationTargetsResult> operator()(
        SimulationConfigType configType, std::optional<int> profileIndex, SimulationSlotList slotList,
        QList<SimulationSlotConfigurationTarget> targets) override;

private:
    void rememberPreferences(SimulationConfigType configType, std::optional<int> profileIndex,
                             const QList<SimulationSlotConfigurationTarget>& targets);

    Collaborators c_;
};

}  // namespace zv
