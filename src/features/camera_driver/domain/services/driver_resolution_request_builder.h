#pragma once

#include <nlohmann/json_fwd.hpp>

#include "features/camera_driver/domain/entities/driver_environment.h"
#include "features/camera_driver/domain/entities/driver_resolution_selection.h"

namespace zv {

// The body of a resolution request, keys in the registry's order, absent selection values as null.
// Throws ArgumentError, before anything is sent, when the selection cannot be resolved.
class DriverResolutionRequestBuilder {
public:
    nlohmann::ordered_json build(const DriverEnvironment& environment,
                                 const DriverResolutionSelection& selection) const;
};

}  // namespace zv
