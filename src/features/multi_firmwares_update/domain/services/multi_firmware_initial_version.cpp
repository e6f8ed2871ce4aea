/*
 * Picks the starting target in one pass, keeping the best comparable version so far.
 */
#include "features/multi_firmwares_update/domain/services/multi_firmware_initial_version.h"

#include "features/firmware_management/domain/services/firmware_version_comparator.h"

namespace zv {

std::optional<FirmwareVersion> selectInitialFirmwareVersion(const QList<FirmwareVersion>& versions) {
    if (versions.isEmpty()) return std::nullopt;
    std::optional<FirmwareVersion> best;
    for (const FirmwareVersion& v : versions) {
        // Compared with itself, a version without digits answers nothing.
        if (!FirmwareVersionComparator::compare(v.version, v.version)) continue;
        // Only a strictly lower best is replaced, which is what keeps the earlier of two equal
        // versions.
        if (!best || FirmwareVersionComparator::compare(best->version, v.version) == -1) best = v;
    }
    // A non-empty list therefore always yields a target.
    return best ? best : versions.first();
}

}  // namespace zv
