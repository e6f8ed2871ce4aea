// The simulated SDK's scenario file (ZANTRISDK_SIM_CONFIG names any file): text that is not a
// usable scenario must be refused with ScenarioError, whose message names the offending field;
// any other exception, a crash or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim_scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zantrisim::Json json;
    try {
        json = zantrisim::Json::parse(reinterpret_cast<const char*>(data),
                                      reinterpret_cast<const char*>(data) + size);
    } catch (const zantrisim::Json::exception&) {
        // Refused by the JSON reader, a syntax error or a number out of range (1E400); fromFile
        // turns either into ScenarioError.
        return 0;
    }
    try {
        const zantrisim::SimScenario scenario = zantrisim::SimScenario::fromJson(json);
        // Every listed camera is kept, none is made up.
        if (json.contains("cameras") && scenario.cameras.size() != json.at("cameras").size())
            __builtin_trap();
    } catch (const zantrisim::ScenarioError&) {
    }
    return 0;
}
