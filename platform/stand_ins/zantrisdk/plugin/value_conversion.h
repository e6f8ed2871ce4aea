#pragma once

#include "embedder/encodable_value.h"
#include "sim_scenario.h"

namespace zantrisim {

// Channel values to the simulation's JSON and back. Integers keep their kind where JSON can hold
// it: an int32 comes back as an int32, a value beyond 32 bits as an int64.
Json toJson(const zv::embedder::EncodableValue& value);
zv::embedder::EncodableValue toEncodable(const Json& value);

}  // namespace zantrisim
