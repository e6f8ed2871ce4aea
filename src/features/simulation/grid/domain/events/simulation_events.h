#pragma once

#include <QString>

#include "core/events/base_event.h"
#include "features/os_profile/domain/entities/untaken_profile_property.h"
#include "features/simulation/grid/domain/entities/simulation_layout_type.h"
#include "features/simulation/grid/domain/entities/simulation_slot_entity.h"

namespace zv {

// The names of the grid's operations that failure events carry.
namespace simulation_operation {
inline constexpr const char* kAssignCameraToSlot = "assign_camera_to_slot";
inline constexpr const char* kUpdateSimulationSlotConfig = "update_simulation_slot_config";
inline constexpr const char* kClearSimulationSlot = "clear_simulation_slot";
inline constexpr const char* kStartSimulationSlotStream = "start_simulation_slot_stream";
inline constexpr const char* kSimulationSlotStreamRuntime = "simulation_slot_stream_runtime";
inline constexpr const char* kStopSimulationSlotStream = "stop_simulation_slot_stream";
inline constexpr const char* kApplySimulationSlotStreamFormat = "apply_simulation_slot_stream_format";
}  // namespace simulation_operation

// Base of every event of the grid; stamped with the local time when built.
class SimulationEvent : public BaseEvent {
public:
    int slotIndex() const { return slotIndex_; }

protected:
    explicit SimulationEvent(int slotIndex) : slotIndex_(slotIndex) {}

private:
    int slotIndex_;
};

// A camera was placed into an empty slot.
class SimulationSlotAssignedEvent final : public SimulationEvent {
public:
    explicit SimulationSlotAssignedEvent(ReadySimulationSlot slot)
        : SimulationEvent(slot.slotIndex()), slot_(std::move(slot)) {}
    const ReadySimulationSlot& slot() const { return slot_; }
    QString typeName() const override { return QStringLiteral("SimulationSlotAssignedEvent"); }

private:
    ReadySimulationSlot slot_;
};

// A configured slot got a new camera or configuration; the slot is ready or streaming.
class SimulationSlotUpdatedEvent final : public SimulationEvent {
public:
    explicit SimulationSlotUpdatedEvent(std::shared_ptr<const ConfiguredSimulationSlot> slot)
        : SimulationEvent(slot->slotIndex()), slot_(std::move(slot)) {}
    const ConfiguredSimulationSlot& slot() const { return *slot_; }
    const std::shared_ptr<const ConfiguredSimulationSlot>& slotPtr() const { return slot_; }
    QString typeName() const override { return QStringLiteral("SimulationSlotUpdatedEvent"); }

private:
    // shared: an immutable slot record that the state and the event both hold.
    std::shared_ptr<const ConfiguredSimulationSlot> slot_;
};

class SimulationSlotClearedEvent final : public SimulationEvent {
public:
    explicit SimulationSlotClearedEvent(int slotIndex) : SimulationEvent(slotIndex) {}
    QString typeName() const override { return QStringLiteral("SimulationSlotClearedEvent"); }
};

// untakenProfileProperties: the values of the slot's profile that the camera did not take.
class SimulationSlotStreamingStartedEvent final : public SimulationEvent {
public:
    explicit SimulationSlotStreamingStartedEvent(StreamingSimulationSlot slot,
                                                 UntakenProfileProperties untakenProfileProperties = {})
        : SimulationEvent(slot.slotIndex()),
          slot_(std::move(slot)),
          untakenProfileProperties_(std::move(untakenProfileProperties)) {}
    const StreamingSimulationSlot& slot() const { return slot_; }
    const UntakenProfileProperties& untakenProfileProperties() const { return untakenProfileProperties_; }
    QString typeName() const override { return QStringLiteral("SimulationSlotStreamingStartedEvent"); }

private:
    StreamingSimulationSlot slot_;
    UntakenProfileProperties untakenProfileProperties_;
};

class SimulationSlotStreamingStoppedEvent final : public SimulationEvent {
public:
    explicit SimulationSlotStreamingStoppedEvent(ReadySimulationSlot slot)
        : SimulationEvent(slot.slotIndex()), slot_(std::move(slot)) {}
    const ReadySimulationSlot& slot() const { return slot_; }
    QString typeName() const override { return QStringLiteral("SimulationSlotStreamingStoppedEvent"); }

private:
    ReadySimulationSlot slot_;
};

// A slot operation failed; message is the error's text form ("Bad state: ..." for a state error).
class SimulationOperationFailedEvent final : public SimulationEvent {
public:
    SimulationOperationFailedEvent(int slotIndex, QString operation, QString message)
        : SimulationEvent(slotIndex), operation_(std::move(operation)), message_(std::move(message)) {}
    const QString& operation() const { return operation_; }
    const QString& message() const { return message_; }
    QString typeName() const override { return QStringLiteral("SimulationOperationFailedEvent"); }

private:
    QString operation_;
    QString message_;
};

// The layout changed; it concerns no slot, so its slot index is -1.
class SimulationLayoutChangedEvent final : public SimulationEvent {
public:
    explicit SimulationLayoutChangedEvent(SimulationLayoutType layout)
        : SimulationEvent(-1), layout_(layout) {}
    SimulationLayoutType layout() const { return layout_; }
    QString typeName() const override { return QStringLiteral("SimulationLayoutChangedEvent"); }

private:
    SimulationLayoutType layout_;
};

// The main preview's tab handoff starts or stops the grid's streams for a tab switch: the slot
// events between its began and ended events are that handoff's doing, not the user's. Slot index -1.
class SimulationTabHandoffEvent final : public SimulationEvent {
public:
    SimulationTabHandoffEvent(bool entered, bool ended)
        : SimulationEvent(-1), entered_(entered), ended_(ended) {}
    // Entering the Simulation tab (streams start) or leaving it (streams stop).
    bool entered() const { return entered_; }
    bool ended() const { return ended_; }
    QString typeName() const override { return QStringLiteral("SimulationTabHandoffEvent"); }

private:
    bool entered_;
    bool ended_;
};

}  // namespace zv
