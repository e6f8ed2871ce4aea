#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QString>

#include "features/simulation/domain/services/simulation_slot_session_store.h"
#include "features/simulation/grid/domain/entities/simulation_slot_session.h"
#include "zantrisdk/zn_types.h"

namespace zv {

// The grid's slot sessions for the run, at most one per slot, in the order the slots' sessions were
// first stored (a replaced session keeps its place; a taken one loses it). Sessions are immutable
// and shared with whoever read them, who may still hold one across a wait. UI thread only.
class SimulationSlotSessionStoreImpl final : public SimulationSlotSessionStore {
public:
    // Stores the session under its slot index, replacing that slot's session.
    void set(std::shared_ptr<const SimulationSlotSession> session);
    std::shared_ptr<const SimulationSlotSession> get(int slotIndex) const;
    // Removes and returns the slot's session; null when there was none.
    std::shared_ptr<const SimulationSlotSession> take(int slotIndex);
    // The SDK handle of the slot's local session; none for a network camera or no session.
    std::optional<ZnCameraHandle> getHandle(int slotIndex) const;

    // Applies the changes to the session present now, so that what another operation stored
    // meanwhile survives. Nothing when the slot has no session or stillApplies refuses the present
    // one (it was replaced by another camera's). Returns the stored session or null.
    std::shared_ptr<const SimulationSlotSession> update(
        int slotIndex, const SimulationSlotSessionChanges& changes,
        const std::function<bool(const SimulationSlotSession&)>& stillApplies = {});

    QList<std::shared_ptr<const LocalSimulationSlotSession>> localSessionsForDevicePath(
        const QString& devicePath) const;
    bool hasLocalSessionForDevicePath(const QString& devicePath) const override;
    QList<int> localSlotIndicesForDevicePath(const QString& devicePath) const override;
    // Every slot with a session, in the store's order.
    QList<int> slotIndices() const;

private:
    std::vector<std::shared_ptr<const SimulationSlotSession>>::iterator find(int slotIndex);
    std::vector<std::shared_ptr<const SimulationSlotSession>>::const_iterator find(int slotIndex) const;

    // shared: sessions are immutable records that a running start, stop or apply keeps while the
    // store replaces them with a changed copy.
    std::vector<std::shared_ptr<const SimulationSlotSession>> sessions_;
};

}  // namespace zv
