#pragma once

#include <memory>
#include <optional>

#include <QList>

#include "features/cross_feature_camera/domain/entities/camera_identity.h"
#include "features/simulation/grid/domain/entities/simulation_slot_config.h"
#include "features/simulation/grid/domain/entities/simulation_slot_enums.h"

namespace zv {

// A camera record as slots, sessions and events hold it: immutable, so one record is shared by
// every value that names it.
using SimulationCamera = std::shared_ptr<const CameraIdentity>;

// One slot of the grid. Immutable; equal by slot index, status, camera, configuration and the
// info flag.
class SimulationSlotEntity {
public:
    virtual ~SimulationSlotEntity() = default;

    int slotIndex() const { return slotIndex_; }
    // Ready for every class but the empty and the streaming one.
    virtual SimulationSlotStatus status() const { return SimulationSlotStatus::ready; }
    bool isEmpty() const { return status() == SimulationSlotStatus::empty; }
    bool isStreaming() const { return status() == SimulationSlotStatus::streaming; }
    // Null for an empty slot.
    virtual const SimulationCamera& camera() const;
    virtual const SimulationSlotConfig* config() const { return nullptr; }
    virtual bool isInfoHidden() const { return false; }

    static std::shared_ptr<const SimulationSlotEntity> empty(int slotIndex);

    friend bool operator==(const SimulationSlotEntity& a, const SimulationSlotEntity& b);

protected:
    explicit SimulationSlotEntity(int slotIndex) : slotIndex_(slotIndex) {}
    SimulationSlotEntity(const SimulationSlotEntity&) = default;
    SimulationSlotEntity& operator=(const SimulationSlotEntity&) = default;

private:
    int slotIndex_;
};

// A slot list as the grid state holds it; element i has slot index i.
using SimulationSlotList = QList<std::shared_ptr<const SimulationSlotEntity>>;
// Element by element by value.
bool sameSimulationSlots(const SimulationSlotList& a, const SimulationSlotList& b);

class EmptySimulationSlot final : public SimulationSlotEntity {
public:
    explicit EmptySimulationSlot(int slotIndex) : SimulationSlotEntity(slotIndex) {}
    SimulationSlotStatus status() const override { return SimulationSlotStatus::empty; }
};

// New values for a configured slot's copy; the slot index and configuration always stay.
struct ConfiguredSimulationSlotChanges {
    SimulationCamera camera{};
    std::optional<bool> isInfoHidden{};
};

// A slot with a prepared camera and its configuration.
class ConfiguredSimulationSlot : public SimulationSlotEntity {
public:
    const SimulationCamera& camera() const override { return camera_; }
    const SimulationSlotConfig* config() const override { return &config_; }
    bool isInfoHidden() const override { return isInfoHidden_; }

protected:
    ConfiguredSimulationSlot(int slotIndex, SimulationCamera camera, SimulationSlotConfig config,
                             bool isInfoHidden);

private:
    SimulationCamera camera_;
    SimulationSlotConfig config_;
    bool isInfoHidden_;
};

class StreamingSimulationSlot;

class ReadySimulationSlot final : public ConfiguredSimulationSlot {
public:
    ReadySimulationSlot(int slotIndex, SimulationCamera camera, SimulationSlotConfig config,
                        bool isInfoHidden = false)
        : ConfiguredSimulationSlot(slotIndex, std::move(camera), std::move(config), isInfoHidden) {}

    StreamingSimulationSlot toStreaming() const;
    ReadySimulationSlot copyWith(const ConfiguredSimulationSlotChanges& changes) const;
};

class StreamingSimulationSlot final : public ConfiguredSimulationSlot {
public:
    StreamingSimulationSlot(int slotIndex, SimulationCamera camera, SimulationSlotConfig config,
                            bool isInfoHidden = false)
        : ConfiguredSimulationSlot(slotIndex, std::move(camera), std::move(config), isInfoHidden) {}

    SimulationSlotStatus status() const override { return SimulationSlotStatus::streaming; }
    ReadySimulationSlot toReady() const;
    StreamingSimulationSlot copyWith(const ConfiguredSimulationSlotChanges& changes) const;
};

}  // namespace zv
