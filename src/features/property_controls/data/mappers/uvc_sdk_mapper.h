#pragma once

#include <utility>
#include <vector>

#include "features/property_controls/domain/entities/property_identifier.h"
#include "zantrisdk/zn_types.h"

namespace zv {

// The camera SDK identifier a UVC property is called with. The mode members travel with their
// value's identifier; the mode is the SDK flag.
class UvcSdkMapper {
public:
    static ZnUvcImageProperties toSdkEnum(UvcPropertyId id);
    // One row per member, in member order.
    static const std::vector<std::pair<UvcPropertyId, ZnUvcImageProperties>>& table();
};

}  // namespace zv
