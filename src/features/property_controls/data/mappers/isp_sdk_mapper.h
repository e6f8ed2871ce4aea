#pragma once

#include <utility>
#include <vector>

#include "features/property_controls/domain/entities/property_identifier.h"
#include "zantrisdk/zn_types.h"

namespace zv {

// The camera SDK identifier an ISP property is called with (always the member of the same name).
class IspSdkMapper {
public:
    static ZnIspImageProperties toSdkEnum(IspPropertyId id);
    // One row per member, in member order.
    static const std::vector<std::pair<IspPropertyId, ZnIspImageProperties>>& table();
};

}  // namespace zv
