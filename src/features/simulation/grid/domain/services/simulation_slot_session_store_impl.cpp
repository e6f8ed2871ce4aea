/*
 * Keeps the sessions in a flat vector and finds them by a linear search on the slot index. Storing
 * either overwrites in place or appends, which is what holds the store to one session per slot.
 * Updating swaps the stored pointer for a changed copy, so a reader's own pointer keeps showing
 * the earlier state. The device path queries share one scan that picks out the local sessions.
 */
#include "features/simulation/grid/domain/services/simulation_slot_session_store_impl.h"

#include <algorithm>
#include <utility>

namespace zv {

std::vector<std::shared_ptr<const SimulationSlotSession>>::iterator SimulationSlotSessionStoreImpl::find(
    int slotIndex) {
    return std::find_if(sessions_.begin(), sessions_.end(),
                        [slotIndex](const auto& s) { return s->slotIndex() == slotIndex; });
}

std::vector<std::shared_ptr<const SimulationSlotSession>>::const_iterator
SimulationSlotSessionStoreImpl::find(int slotIndex) const {
    return std::find_if(sessions_.begin(), sessions_.end(),
                        [slotIndex](const auto& s) { return s->slotIndex() == slotIndex; });
}

void SimulationSlotSessionStoreImpl::set(std::shared_ptr<const SimulationSlotSession> session) {
    // A null must not get in, because the searches read the slot index of every stored element.
    if (!session) return;
    if (auto it = find(session->slotIndex()); it != sessions_.end()) {
        *it = std::move(session);
    } else {
        sessions_.push_back(std::move(session));
    }
}

std::shared_ptr<const SimulationSlotSession> SimulationSlotSessionStoreImpl::get(int slotIndex) const {
    const auto it = find(slotIndex);
    return it == sessions_.end() ? nullptr : *it;
}

std::shared_ptr<const SimulationSlotSession> SimulationSlotSessionStoreImpl::take(int slotIndex) {
    const auto it = find(slotIndex);
    if (it == sessions_.end()) return nullptr;
    // Moved out first, because erasing destroys the element and shifts the later ones down by one,
    // in unchanged order.
    auto taken = std::move(*it);
    sessions_.erase(it);
    return taken;
}

std::optional<ZnCameraHandle> SimulationSlotSessionStoreImpl::getHandle(int slotIndex) const {
    // The temporary shared pointer ends with this line; the store's own reference keeps the
    // session alive for the read below. The cast gives null both for an empty slot and for a
    // network camera.
    const auto* local = dynamic_cast<const LocalSimulationSlotSession*>(get(slotIndex).get());
    if (local == nullptr) return std::nullopt;
    return local->cameraSession().handle;
}

std::shared_ptr<const SimulationSlotSession> SimulationSlotSessionStoreImpl::update(
    int slotIndex, const SimulationSlotSessionChanges& changes,
    const std::function<bool(const SimulationSlotSession&)>& stillApplies) {
    const auto it = find(slotIndex);
    if (it == sessions_.end()) return nullptr;
    // An empty function counts as consent; a refusal leaves the stored session as it was.
    if (stillApplies && !stillApplies(**it)) return nullptr;
    *it = (*it)->withChanges(changes);
    // The caller gets the merged session, so it can also read fields it did not change itself.
    return *it;
}

QList<std::shared_ptr<const LocalSimulationSlotSession>>
SimulationSlotSessionStoreImpl::localSessionsForDevicePath(const QString& devicePath) const {
    QList<std::shared_ptr<const LocalSimulationSlotSession>> out;
    for (const auto& session : sessions_) {
        // Null for a network camera's session, which the next line leaves out. Matches keep the
        // store's order, and so do the slot indexes taken from them.
        auto local = std::dynamic_pointer_cast<const LocalSimulationSlotSession>(session);
        if (local && local->camera()->devicePath() == devicePath) out.append(std::move(local));
    }
    return out;
}

bool SimulationSlotSessionStoreImpl::hasLocalSessionForDevicePath(const QString& devicePath) const {
    return !localSessionsForDevicePath(devicePath).isEmpty();
}

QList<int> SimulationSlotSessionStoreImpl::localSlotIndicesForDevicePath(const QString& devicePath) const {
    QList<int> out;
    for (const auto& session : localSessionsForDevicePath(devicePath)) out.append(session->slotIndex());
    return out;
}

QList<int> SimulationSlotSessionStoreImpl::slotIndices() const {
    QList<int> out;
    for (const auto& session : sessions_) out.append(session->slotIndex());
    return out;
}

}  // namespace zv
