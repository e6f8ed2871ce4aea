#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace gyrotest {

// Little-endian BIN chunk contents; each add answers the byte offset it wrote at.
struct Bin {
    std::vector<uint8_t> bytes;
    template <class T>
    size_t add(std::initializer_list<T> values) {
        const size_t at = bytes.size();
        for (T v : values) {
            uint8_t raw[sizeof(T)];
            std::memcpy(raw, &v, sizeof(T));
            bytes.insert(bytes.end(), raw, raw + sizeof(T));
        }
        return at;
    }
    size_t floats(std::initializer_list<float> v) { return add<float>(v); }
};

inline void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

struct GlbOptions {
    uint32_t version = 2;
    const char* json_type = "JSON";
    const char* bin_type = "BIN";   // written with its zero byte
    int64_t json_length_delta = 0;  // lies about the JSON chunk length
    int64_t bin_length_delta = 0;   // lies about the BIN chunk length
};

inline std::vector<uint8_t> make_glb(const std::string& json, const std::vector<uint8_t>& bin,
                                     GlbOptions o = {}) {
    std::vector<uint8_t> out{'g', 'l', 'T', 'F'};
    put_u32(out, o.version);
    put_u32(out, static_cast<uint32_t>(28 + json.size() + bin.size()));
    put_u32(out, static_cast<uint32_t>(static_cast<int64_t>(json.size()) + o.json_length_delta));
    out.insert(out.end(), o.json_type, o.json_type + 4);
    out.insert(out.end(), json.begin(), json.end());
    put_u32(out, static_cast<uint32_t>(static_cast<int64_t>(bin.size()) + o.bin_length_delta));
    out.insert(out.end(), o.bin_type, o.bin_type + 4);
    out.insert(out.end(), bin.begin(), bin.end());
    return out;
}

// One mesh with one primitive; the caller writes the primitive body, accessors and views.
inline std::string one_mesh(const std::string& primitive, const std::string& accessors,
                            const std::string& views, const std::string& materials = "[]") {
    return R"({"meshes":[{"primitives":[)" + primitive + R"(]}],"accessors":)" + accessors +
           R"(,"bufferViews":)" + views + R"(,"materials":)" + materials + "}";
}

// A triangle in the z = 0 plane, counter-clockwise seen from +z, as a whole model.
inline std::vector<uint8_t> triangle_glb(const std::string& extra_primitive = "",
                                         const std::string& materials = "[]") {
    Bin bin;
    bin.floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
    return make_glb(one_mesh(R"({"attributes":{"POSITION":0})" + extra_primitive + "}",
                             R"([{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}])",
                             R"([{"buffer":0,"byteOffset":0,"byteLength":36}])", materials),
                    bin.bytes);
}

}  // namespace gyrotest
