#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gyroscene {

// One mesh ready for drawing: three floats per vertex, one colour.
struct MeshData {
    std::vector<float> vertices;
    std::vector<float> normals;
    std::vector<uint32_t> indices;
    std::array<float, 4> color{0.8f, 0.8f, 0.8f, 1.0f};
};

using GLBModel = std::vector<MeshData>;

// Binary glTF 2.0, the subset the viewer needs. Every function appends its reasons to `log` (may be
// null) and never reads outside the file it was given.
bool load_glb_model(const std::string& path, GLBModel& model, std::string* log);
bool load_glb_mesh(const std::string& path, MeshData& mesh, std::string* log);
// The same from bytes already in memory.
bool load_glb_bytes(const uint8_t* data, size_t size, GLBModel& model, std::string* log);
// Fills `mesh` from the first primitive of mesh `mesh_index`; `bin`/`bin_size` is the BIN chunk.
bool load_mesh_primitive(std::string_view json, const uint8_t* bin, size_t bin_size, int mesh_index,
                         MeshData& mesh, std::string* log);

// The key scanners work on plain text: no JSON tree, no escape handling.
std::optional<size_t> find_key(std::string_view text, std::string_view key);
int32_t parse_int_field(std::string_view text, std::string_view key, int32_t default_value);
int32_t parse_attribute_index(std::string_view text, std::string_view key);
std::string parse_string_field(std::string_view text, std::string_view key);
bool get_array_element_object(std::string_view text, std::string_view key, int index, std::string& out);

}  // namespace gyroscene
