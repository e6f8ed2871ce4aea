#pragma once

#include <utility>
#include <vector>

#include <QString>

#include "features/property_controls/domain/entities/property_identifier.h"

namespace zv {

// The name under which a Bralix network camera exposes an ISP property in its image settings.
class BralixPropertyMapper {
public:
    static QString toSettingName(IspPropertyId id);
    // One row per member, in member order.
    static const std::vector<std::pair<IspPropertyId, QString>>& table();
};

}  // namespace zv
