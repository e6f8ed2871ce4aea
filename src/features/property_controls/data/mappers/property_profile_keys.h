#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QString>

#include "features/property_controls/domain/entities/property_identifier.h"

namespace zv {

// The keys under which a host profile stores property values: in its UVCProfiles object for the
// UVC properties and in its ISPProfiles object for the ISP properties. None where profiles do not
// store the property.
class PropertyProfileKeys {
public:
    static std::optional<QString> uvcProfileKey(UvcPropertyId id);
    static std::optional<QString> ispProfileKey(IspPropertyId id);

    // One row per member, in member order.
    static const std::vector<std::pair<UvcPropertyId, std::optional<QString>>>& uvcTable();
    static const std::vector<std::pair<IspPropertyId, std::optional<QString>>>& ispTable();
};

}  // namespace zv
