#pragma once

#include <memory>

#include <QObject>
#include <QString>

#include "core/di/provider_container.h"

namespace zv {

class EventBus;
class SimulationEvent;
class UserEventLogNotifier;

// Writes one activity-log entry for every simulation event while it exists: slots assigned,
// updated, started, stopped and cleared, failed slot operations and layout changes.
class SimulationUserEventLogBridge : public QObject {
public:
    static inline const QString source = QStringLiteral("Simulation");

    // Both borrowed; they outlive the bridge. The subscription ends with the bridge.
    SimulationUserEventLogBridge(EventBus& eventBus, UserEventLogNotifier& log);

private:
    void recordSimulationEvent(const SimulationEvent& event);

    UserEventLogNotifier& log_;
};

// shared: the application-wide bridge holds each feature's bridge while it lives
extern const Provider<SimulationUserEventLogBridge> simulationUserEventLogBridgeProvider;

}  // namespace zv
