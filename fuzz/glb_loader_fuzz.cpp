// The GLB loader of the IMU 3D viewer (the model file is outside input: a user may replace it).
// Every index it hands out must address a vertex, and normals come one per vertex or not at all.
#include <cstddef>
#include <cstdint>
#include <string>

#include "glb_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gyroscene::GLBModel model;
    std::string log;
    gyroscene::load_glb_bytes(data, size, model, &log);
    for (const auto& mesh : model) {
        for (uint32_t i : mesh.indices) {
            if (static_cast<size_t>(i) * 3 + 2 >= mesh.vertices.size()) __builtin_trap();
        }
        if (!mesh.normals.empty() && mesh.normals.size() != mesh.vertices.size()) __builtin_trap();
    }
    return 0;
}
