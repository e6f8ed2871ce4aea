#pragma once

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <QString>

#include "features/camera_driver/domain/entities/online_driver_family.h"

namespace zv {

// One trace of an installed camera driver: a bool, a text, or nothing (sent as JSON null).
using DriverSignalValue = std::variant<std::monostate, bool, QString>;

// The probed description of a board. The two maps keep the order the probe filled them in, which
// is the order they are sent in.
struct DriverEnvironment {
    OnlineDriverFamily family = OnlineDriverFamily::nvidia;
    bool developerDemo = false;
    bool platformDetected = false;
    std::optional<QString> raspberryPiBoardFamily;  // "pi4", "pi5"; never for NVIDIA
    std::vector<std::pair<QString, QString>> rawEnvironment;
    std::vector<std::pair<QString, DriverSignalValue>> installedDriverSignals;

    // The raw entry under key, or none.
    std::optional<QString> rawValue(const QString& key) const {
        for (const auto& [k, v] : rawEnvironment) {
            if (k == key) return v;
        }
        return std::nullopt;
    }
    bool operator==(const DriverEnvironment&) const = default;
};

}  // namespace zv
