#pragma once

#include <qcoro/qcorofwd.h>

namespace zv {

class BralixEntity;

// What the main preview and the Bralix encoder panel ask of the simulation grid.
class SimulationNotifier {
public:
    virtual ~SimulationNotifier() = default;

    // With at least one configured slot: refreshes the slots' configurations and starts streaming
    // them; completes when done. Otherwise nothing.
    virtual QCoro::Task<void> handleSimulationTabEntered() = 0;
    // When any slot streams: stops all slots; completes when done. Otherwise nothing.
    virtual QCoro::Task<void> handleSimulationTabExited() = 0;
    // Slots showing the network camera of that address take over the record (format and codec).
    virtual void syncBralixCamera(const BralixEntity& device) = 0;
};

}  // namespace zv
