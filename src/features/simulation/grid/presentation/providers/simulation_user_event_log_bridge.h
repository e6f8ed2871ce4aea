#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QSet>
#include <QString>

#include "core/di/provider_container.h"

namespace zv {

class EventBus;
class SimulationEvent;
class SimulationTabHandoffEvent;
class UserEventLogNotifier;

// Writes one activity-log entry for every simulation event while it exists: slots assigned,
// updated, started, stopped and cleared, failed slot operations and layout changes. The starts and
// stops of a tab switch (the main preview's handoff) make one entry for the switch.
class SimulationUserEventLogBridge : public QObject {
public:
    static inline const QString source = QStringLiteral("Simulation");

    // Both borrowed; they outlive the bridge. The subscription ends with the bridge.
    SimulationUserEventLogBridge(EventBus& eventBus, UserEventLogNotifier& log);

private:
    void recordSimulationEvent(const SimulationEvent& event);
    void recordHandoff(const SimulationTabHandoffEvent& event);

    struct Handoff {
        bool entered = false;
        QSet<int> slotIndexes;  // started (entered) or stopped (left) during it
    };

    UserEventLogNotifier& log_;
    // The tab switch under way, between its began and ended events.
    std::optional<Handoff> handoff_;
};

// shared: the application-wide bridge holds each feature's bridge while it lives
extern const Provider<SimulationUserEventLogBridge> simulationUserEventLogBridgeProvider;

}  // namespace zv
