#pragma once

#include <QString>

namespace zv {

// One camera of a discovery answer.
struct QuorbelDiscoveredDevice {
    // Position in the discovery answer, the index initDevice takes.
    int index = 0;
    QString name;
    QString rawName;
    // Taken from the discovery text; the whole text when none can be taken.
    QString devicePath;

    QString fallbackDeviceName() const;

    // Builds a device the way a scan does.
    static QuorbelDiscoveredDevice fromDiscoveryText(int index, const QString& text);

    friend bool operator==(const QuorbelDiscoveredDevice&, const QuorbelDiscoveredDevice&) = default;
};

}  // namespace zv
