// libFuzzer entry for the GLB loader. Not part of the normal build; build and run with:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I plugins/gyroscene \
//     tests/gyroscene/fuzz/glb_loader_fuzz.cpp plugins/gyroscene/glb_loader.cpp -o /tmp/glb_fuzz
//   /tmp/glb_fuzz -max_total_time=300 -max_len=4096 /tmp/glb_corpus assets/3d_models
#include <cstddef>
#include <cstdint>
#include <string>

#include "glb_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gyroscene::GLBModel model;
    std::string log;
    gyroscene::load_glb_bytes(data, size, model, &log);
    for (const auto& mesh : model) {
        // Every index the loader hands out must address a vertex.
        for (uint32_t i : mesh.indices) {
            if (static_cast<size_t>(i) * 3 + 2 >= mesh.vertices.size()) __builtin_trap();
        }
        if (!mesh.normals.empty() && mesh.normals.size() != mesh.vertices.size()) __builtin_trap();
    }
    return 0;
}
