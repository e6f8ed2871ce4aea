#pragma once

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "features/simulation/grid/domain/entities/simulation_state.h"

namespace zv {

// What the slot editor and its lists read of the grid: the state now, and changed() after each
// change of it.
class SimulationGridStateSource : public NotifierBase {
public:
    virtual const SimulationState& gridState() const = 0;
};

// A grid state set from outside, for views and tests that run without the grid's notifier.
class SimulationGridStateHolder final : public SimulationGridStateSource {
public:
    explicit SimulationGridStateHolder(SimulationState state = SimulationState::initial())
        : state_(std::move(state)) {}

    const SimulationState& gridState() const override { return state_; }
    void setGridState(SimulationState state) {
        if (state == state_) return;
        state_ = std::move(state);
        emit changed();
    }

private:
    SimulationState state_;
};

// The grid state the editor reads, for the run: the grid's notifier; tests override it with a
// holder.
extern const Provider<SimulationGridStateSource> simulationGridStateSourceProvider;

}  // namespace zv
