/*
 * Implements the Bralix state as values that are copied rather than edited: copyWith takes the
 * current state and lays the given changes over it. Cameras sit in a small ordered list searched
 * by address, and each entry is shared between successive states until a new one replaces it. The
 * selected camera is stored only as an address and looked up on demand.
 */
#include "features/bralix/presentation/state/bralix_state.h"

#include "features/bralix/domain/usecases/bralix_format_selector.h"

namespace zv {

BralixDeviceState BralixDeviceState::copyWith(const BralixDeviceStateChanges& c) const {
    BralixDeviceState next = *this;
    if (c.device) next.device = *c.device;
    if (c.aiModels) next.aiModels = *c.aiModels;
    // The flag is needed because an empty optional already means "keep the current value" and so
    // cannot ask for a reset.
    if (c.clearSelectedAiModelId) {
        next.selectedAiModelId.reset();
    } else if (c.selectedAiModelId) {
        next.selectedAiModelId = c.selectedAiModelId;
    }
    if (c.isLoadingAiModels) next.isLoadingAiModels = *c.isLoadingAiModels;
    if (c.isLoadingSelectedAiModel) next.isLoadingSelectedAiModel = *c.isLoadingSelectedAiModel;
    if (c.clearAiModelMessage) {
        next.aiModelMessage.reset();
    } else if (c.aiModelMessage) {
        next.aiModelMessage = c.aiModelMessage;
    }
    return next;
}

// The chosen id may name a model that aiModels does not hold; the result is then none, just as
// without a choice.
std::optional<BralixModelRecord> BralixDeviceState::selectedAiModel() const {
    if (!selectedAiModelId) return std::nullopt;
    for (const BralixModelRecord& model : aiModels) {
        if (model.id == *selectedAiModelId) return model;
    }
    return std::nullopt;
}

std::optional<QString> BralixDeviceState::selectedResolution() const {
    const auto& format = device.selectedStreamFormat();
    if (!format) return std::nullopt;
    return bralixResolutionKey(*format);
}

// A linear search, giving -1 for an unknown address; value, insert and remove all rely on that.
int BralixDeviceStates::indexOf(const QString& ip) const {
    for (int i = 0; i < entries_.size(); ++i) {
        if (entries_[i].first == ip) return i;
    }
    return -1;
}

BralixDeviceStates::Entry BralixDeviceStates::value(const QString& ip) const {
    const int i = indexOf(ip);
    return i < 0 ? nullptr : entries_[i].second;
}

void BralixDeviceStates::insert(const QString& ip, Entry entry) {
    const int i = indexOf(ip);
    if (i < 0) {
        entries_.append({ip, std::move(entry)});
    } else {
        // Only the entry is swapped, so the order holds: replacing B in A, B, C leaves A, B, C,
        // whereas removing B and inserting it again gives A, C, B.
        entries_[i].second = std::move(entry);
    }
}

void BralixDeviceStates::remove(const QString& ip) {
    const int i = indexOf(ip);
    if (i >= 0) entries_.removeAt(i);
}

QStringList BralixDeviceStates::keys() const {
    QStringList out;
    out.reserve(entries_.size());
    for (const auto& [ip, entry] : entries_) out.append(ip);
    return out;
}

BralixState BralixState::copyWith(const BralixStateChanges& c) const {
    BralixState next = *this;
    if (c.discoveredDevices) next.discoveredDevices = *c.discoveredDevices;
    if (c.isDiscovering) next.isDiscovering = *c.isDiscovering;
    if (c.clearError) {
        next.error.reset();
    } else if (c.error) {
        next.error = c.error;
    }
    // The whole collection is replaced, not merged, so a caller changing one camera must pass a
    // copy of the current collection with that change made.
    if (c.deviceStates) next.deviceStates = *c.deviceStates;
    if (c.clearSelectedDeviceIp) {
        next.selectedDeviceIp.reset();
    } else if (c.selectedDeviceIp) {
        next.selectedDeviceIp = c.selectedDeviceIp;
    }
    return next;
}

BralixDeviceStates::Entry BralixState::selectedDeviceState() const {
    if (!selectedDeviceIp) return nullptr;
    return deviceStates.value(*selectedDeviceIp);
}

// Returns a copy of the camera's record, so it does not follow later replacements of the entry.
std::optional<BralixEntity> BralixState::selectedDevice() const {
    const auto entry = selectedDeviceState();
    if (!entry) return std::nullopt;
    return entry->device;
}

}  // namespace zv
