#pragma once

#include <QList>
#include <QString>

namespace zv {

// The open camera sessions of the simulation grid's slots.
class SimulationSlotSessionStore {
public:
    virtual ~SimulationSlotSessionStore() = default;

    // Whether any slot session holds the local camera of that device path.
    virtual bool hasLocalSessionForDevicePath(const QString& devicePath) const = 0;
    // The slot indices of those sessions, in the order their sessions were first stored.
    virtual QList<int> localSlotIndicesForDevicePath(const QString& devicePath) const = 0;
};

}  // namespace zv
