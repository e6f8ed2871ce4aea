#pragma once

#include <optional>
#include <vector>

#include <QtGlobal>

#include "features/property_controls/domain/entities/property.h"
#include "features/property_controls/domain/entities/property_identifier.h"

namespace zv {

// A value of an activated profile that the camera does not hold: the camera refused or changed it,
// or holds it outside the range it reports.
struct UntakenProfileProperty {
    PropertyIdentifier id;
    qint64 asked = 0;
    qint64 held = 0;
    // As the camera reports it; none when it could not be read, and for the UVC mode members, whose
    // value is the auto flag.
    std::optional<PropertyRange> range{};

    friend bool operator==(const UntakenProfileProperty&, const UntakenProfileProperty&) = default;
};

using UntakenProfileProperties = std::vector<UntakenProfileProperty>;

}  // namespace zv
