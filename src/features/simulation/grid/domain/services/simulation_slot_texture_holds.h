#pragma once

#include <optional>

#include <QHash>
#include <QString>
#include <QStringList>

namespace zv {

// The texture references the slots hold, by slot. A slot's texture is keyed by its device path,
// the main preview's key for the same camera too, so a release the slot does not hold would take
// the main preview's reference: a slot gives back only what it marked at its acquire. UI thread.
class SimulationSlotTextureHolds {
public:
    void mark(int slotIndex, const QString& devicePath) { held_[slotIndex].append(devicePath); }
    // The device path of one reference the slot holds, now no longer held; none when it holds none.
    std::optional<QString> take(int slotIndex) {
        auto it = held_.find(slotIndex);
        if (it == held_.end() || it->isEmpty()) return std::nullopt;
        QString path = it->takeLast();
        if (it->isEmpty()) held_.erase(it);
        return path;
    }
    int count(int slotIndex) const { return static_cast<int>(held_.value(slotIndex).size()); }

private:
    QHash<int, QStringList> held_;
};

}  // namespace zv
