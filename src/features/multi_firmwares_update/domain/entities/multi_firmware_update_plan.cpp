/*
 * Looks up and records planning errors by a linear scan; as long as entries are added through
 * setError, a camera has at most one and keeps its first place in the list.
 */
#include "features/multi_firmwares_update/domain/entities/multi_firmware_update_plan.h"

namespace zv {

std::optional<QString> MultiFirmwareUpdatePlan::errorFor(const QString& devicePath) const {
    for (const auto& [path, message] : errors) {
        if (path == devicePath) return message;
    }
    return std::nullopt;
}

void MultiFirmwareUpdatePlan::setError(const QString& devicePath, const QString& message) {
    for (auto& entry : errors) {
        if (entry.first == devicePath) {
            entry.second = message;
            return;
        }
    }
    errors.append({devicePath, message});
}

}  // namespace zv
