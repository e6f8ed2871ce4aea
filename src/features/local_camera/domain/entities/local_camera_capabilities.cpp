/*
 * Searches the name for each flag's markers independently, so one name can switch on several
 * flags.
 */
#include "features/local_camera/domain/entities/local_camera_capabilities.h"

namespace zv {

LocalCameraCapabilities LocalCameraCapabilities::fromName(const QString& name) {
    auto has = [&name](const char* marker) {
        return name.contains(QLatin1String(marker), Qt::CaseSensitive);
    };
    // Filled by position: the order must follow the struct's declaration, since swapped bools
    // would still compile.
    return LocalCameraCapabilities{
        has("0821") || has("0822"),
        has("KROB") || has("HZB") || has("PDB"),
        has("GM2"),
        has("UnknownBoot"),
    };
}

}  // namespace zv
