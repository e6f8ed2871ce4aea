/*
 * Turns simulation events from the event bus into activity-log entries. Each event enters
 * recordSimulationEvent, which picks the text by the event's type. A handoff event goes on to
 * recordHandoff, which opens or closes the tab switch held in handoff_. While that is set, slot
 * updates are dropped and stream starts and stops only add their slot to a set; the closing event
 * turns the set into a single entry.
 */
#include "features/simulation/grid/presentation/providers/simulation_user_event_log_bridge.h"

#include "core/di/core_providers.h"
#include "core/events/event_bus.h"
#include "features/activity_log/domain/utils/user_event_log_text_helpers.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/simulation/grid/domain/events/simulation_events.h"

namespace zv {

namespace {

// Builds "Slot n phrase camera." with the slot number counted from 1, so index 0 reads as slot 1.
// The label is empty for a slot without a camera. Phrase and label go in through one arg call, so
// a "%1" inside a camera name stays as it is.
QString slotEntry(const SimulationSlotEntity& slot, const char* phrase) {
    const QString label = slot.camera() ? slot.camera()->displayName() : QString();
    return QStringLiteral("Slot %1 %2 %3.").arg(slot.slotIndex() + 1).arg(QLatin1String(phrase), label);
}

}  // namespace

SimulationUserEventLogBridge::SimulationUserEventLogBridge(EventBus& eventBus, UserEventLogNotifier& log)
    : log_(log) {
    eventBus.on<SimulationEvent>(
        this, [this](const std::shared_ptr<const SimulationEvent>& event) { recordSimulationEvent(*event); });
}

// Runs once for each simulation event. The branches are tried in order and the first match wins;
// an event that matches none leaves no entry. Assignments, clears, failures and layout changes are
// logged during a tab switch too.
void SimulationUserEventLogBridge::recordSimulationEvent(const SimulationEvent& event) {
    const auto info = UserEventLogSeverity::info;
    // Entries carry the time of the event itself, not the time they are written.
    const auto at = event.timestamp();
    // Entering the tab reads every slot's configuration again: nothing the user changed.
    if (handoff_ && dynamic_cast<const SimulationSlotUpdatedEvent*>(&event) != nullptr) return;
    if (const auto* assigned = dynamic_cast<const SimulationSlotAssignedEvent*>(&event)) {
        log_.record(slotEntry(assigned->slot(), "assigned to"), info, source,
                    QStringLiteral("Simulation slot assigned"), std::nullopt, at);
    } else if (const auto* updated = dynamic_cast<const SimulationSlotUpdatedEvent*>(&event)) {
        log_.record(slotEntry(updated->slot(), "updated for"), info, source,
                    QStringLiteral("Simulation slot updated"), std::nullopt, at);
    } else if (const auto* handoff = dynamic_cast<const SimulationTabHandoffEvent*>(&event)) {
        recordHandoff(*handoff);
    } else if (handoff_ && (dynamic_cast<const SimulationSlotStreamingStartedEvent*>(&event) != nullptr ||
                            dynamic_cast<const SimulationSlotStreamingStoppedEvent*>(&event) != nullptr)) {
        // A tab switch restarts every slot: one entry for the switch, not one per slot.
        handoff_->slotIndexes.insert(event.slotIndex());
    } else if (const auto* started = dynamic_cast<const SimulationSlotStreamingStartedEvent*>(&event)) {
        // Reached only while no tab switch is under way, since the branch before takes starts and
        // stops during one.
        log_.record(slotEntry(started->slot(), "started streaming"), info, source,
                    QStringLiteral("Simulation stream started"), std::nullopt, at);
    } else if (const auto* stopped = dynamic_cast<const SimulationSlotStreamingStoppedEvent*>(&event)) {
        log_.record(slotEntry(stopped->slot(), "stopped streaming"), info, source,
                    QStringLiteral("Simulation stream stopped"), std::nullopt, at);
    } else if (dynamic_cast<const SimulationSlotClearedEvent*>(&event) != nullptr) {
        log_.record(QStringLiteral("Slot %1 was cleared.").arg(event.slotIndex() + 1), info, source,
                    QStringLiteral("Simulation slot cleared"), std::nullopt, at);
    } else if (const auto* failed = dynamic_cast<const SimulationOperationFailedEvent*>(&event)) {
        // The one entry with warning severity, and the one that passes a reason along, shortened
        // from the failure message.
        log_.record(QStringLiteral("Slot %1 failed during %2.")
                        .arg(event.slotIndex() + 1)
                        .arg(humanizeUserEventIdentifier(failed->operation()).toLower()),
                    UserEventLogSeverity::warning, source, QStringLiteral("Simulation operation failed"),
                    compactUserEventReason(failed->message()), at);
    } else if (const auto* layout = dynamic_cast<const SimulationLayoutChangedEvent*>(&event)) {
        log_.record(QStringLiteral("Simulation layout set to %1 slots.")
                        .arg(simulationLayoutSlotCount(layout->layout())),
                    info, source, QStringLiteral("Simulation layout changed"), std::nullopt, at);
    }
}

// Called twice for a switch: the first event opens the collection, the ended one closes it and
// writes the summary.
void SimulationUserEventLogBridge::recordHandoff(const SimulationTabHandoffEvent& event) {
    if (!event.ended()) {
        // Replaces a switch that is still open, so counting starts again from an empty set.
        handoff_ = Handoff{event.entered(), {}};
        return;
    }
    // An end without a start before it writes nothing.
    if (!handoff_) return;
    // Count and direction are read before the reset destroys them. The reset also lets later
    // starts, stops and updates be logged one by one again. As the indexes form a set, a slot that
    // reported twice counts once.
    const auto count = handoff_->slotIndexes.size();
    const bool entered = handoff_->entered;
    handoff_.reset();
    // A switch during which no slot started or stopped leaves no entry.
    if (count == 0) return;
    const QString counted = count == 1 ? QStringLiteral("1 slot") : QStringLiteral("%1 slots").arg(count);
    log_.record(
        entered ? QStringLiteral("Simulation tab shown: %1 streaming again.").arg(counted)
                : QStringLiteral("Simulation tab left: %1 stopped until it is shown again.").arg(counted),
        UserEventLogSeverity::info, source,
        entered ? QStringLiteral("Simulation streams resumed") : QStringLiteral("Simulation streams paused"),
        std::nullopt, event.timestamp());
}

const Provider<SimulationUserEventLogBridge> simulationUserEventLogBridgeProvider{
    [](ProviderContainer& c) {
        return std::make_shared<SimulationUserEventLogBridge>(c.read(eventBusProvider),
                                                              c.read(userEventLogProvider));
    },
    "simulationUserEventLogBridgeProvider"};

}  // namespace zv
