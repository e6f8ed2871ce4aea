#pragma once

#include <vector>

#include "features/property_controls/domain/entities/property_identifier.h"

namespace zv {

// The ISP properties a profile keeps, in the order they are saved, reset and read back.
const std::vector<IspPropertyId>& profileIspPropertyIds();

}  // namespace zv
