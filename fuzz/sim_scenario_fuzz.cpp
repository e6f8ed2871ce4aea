// The simulated SDK's scenario file (ZANTRISDK_SIM_CONFIG names any file), read as the SDK reads
// it: text that is not a usable scenario must be refused with ScenarioError, whose message names
// the offending field; any other exception, a crash or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "sim_scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zvfuzz::InputFile file("scenario.json");
    const std::string& path = file.write(data, size);
    try {
        const zantrisim::SimScenario scenario = zantrisim::SimScenario::fromFile(path);
        // Every listed camera is kept, none is made up.
        const zantrisim::Json json = zantrisim::Json::parse(data, data + size, nullptr, false);
        if (json.contains("cameras") && scenario.cameras.size() != json.at("cameras").size())
            __builtin_trap();
    } catch (const zantrisim::ScenarioError&) {
    }
    return 0;
}
