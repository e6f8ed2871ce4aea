#include "features/simulation/grid/presentation/providers/simulation_grid_state_source.h"

#include "features/simulation/grid/presentation/providers/simulation_grid_notifier.h"

namespace zv {

namespace {

// The grid's notifier as the editor reads it.
class SimulationGridNotifierStateSource final : public SimulationGridStateSource {
public:
    // Borrowed: the notifier lives for the run, longer than this view of it.
    explicit SimulationGridNotifierStateSource(SimulationGridNotifier& grid) : grid_(grid) {
        connect(&grid_, &NotifierBase::changed, this, &NotifierBase::changed);
    }
    const SimulationState& gridState() const override { return grid_.state(); }

private:
    SimulationGridNotifier& grid_;
};

}  // namespace

const Provider<SimulationGridStateSource> simulationGridStateSourceProvider{
    [](ProviderContainer& c) -> std::unique_ptr<SimulationGridStateSource> {
        return std::make_unique<SimulationGridNotifierStateSource>(c.read(simulationGridNotifierProvider));
    },
    "simulationGridStateSourceProvider"};

}  // namespace zv
