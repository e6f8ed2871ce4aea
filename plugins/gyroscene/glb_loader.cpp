/*
 * Reads a binary glTF 2 container into meshes of positions, normals, indices and a base color.
 * Control runs from a path to a byte buffer, then through the container checks to a loop that
 * loads the first primitive of each mesh, resolving accessors and buffer views to offsets in the
 * BIN chunk. The JSON is not parsed into a tree: small text scanners find a quoted key and cut out
 * the value behind it, so callers narrow the text to one object before asking for a field. Meshes
 * that fail are logged and skipped, and loading succeeds if at least one remains.
 */
#include "glb_loader.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace gyroscene {

namespace {

constexpr size_t npos = std::string_view::npos;

// A null log turns messages off, so callers pass their own pointer through without testing it.
void append(std::string* log, std::string_view text) {
    if (log) log->append(text);
}

// Assembles the value least significant byte first, whatever the host's byte order or the
// pointer's alignment: bytes 34 12 00 00 give 0x1234, or 4660.
uint32_t read_u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The object that starts at the "{" at `open`, braces included; nullopt without its matching "}".
std::optional<std::string_view> object_at(std::string_view text, size_t open) {
    // Depth rises and falls with the braces, so for {"a":{"b":1}} it runs 1, 2, 1, 0 and the view
    // ends at the last brace, not the first closing one.
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        if (text[i] == '{') {
            ++depth;
        } else if (text[i] == '}') {
            if (--depth == 0) return text.substr(open, i - open + 1);
        }
    }
    return std::nullopt;
}

// Element `index` of the array whose "[" is at `open`, counting only objects at depth 0.
std::optional<std::string_view> array_element_object(std::string_view text, size_t open, int index) {
    // Absent references are stored as -1, so a negative index is an ordinary "not found" here.
    if (index < 0) return std::nullopt;
    int depth = 0;
    int seen = 0;
    for (size_t i = open + 1; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '{') {
            // The order of the test matters: seen only advances at depth 0, so nested objects are
            // not counted. In [{"a":{}},{"b":1}] with index 1, the inner {} is skipped at depth 1
            // and the second element is returned.
            if (depth == 0 && seen++ == index) return object_at(text, i);
            ++depth;
        } else if (ch == '}') {
            --depth;
        } else if (ch == ']' && depth == 0) {
            // A closing bracket at depth 0 ends this array, while brackets inside an element are
            // met at a greater depth and passed over.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Position of the "[" (or "{") that opens the value of `key`.
std::optional<size_t> value_opening(std::string_view text, std::string_view key, char opener) {
    // Takes the first match of the key at any nesting level and then the first opener after its
    // colon. The text should therefore already be limited to the object that owns the key.
    const auto at = find_key(text, key);
    if (!at) return std::nullopt;
    const size_t colon = text.find(':', *at);
    if (colon == npos) return std::nullopt;
    const size_t open = text.find(opener, colon);
    if (open == npos) return std::nullopt;
    return open;
}

// Counts with the same depth rule as array_element_object, so indices from 0 to count - 1 address
// the elements counted here. A document with no "meshes" array gives 0.
int count_meshes(std::string_view json) {
    const auto open = value_opening(json, "meshes", '[');
    if (!open) return 0;
    int depth = 0;
    int count = 0;
    for (size_t i = *open + 1; i < json.size(); ++i) {
        const char ch = json[i];
        if (ch == '{') {
            if (depth == 0) ++count;
            ++depth;
        } else if (ch == '}') {
            --depth;
        } else if (ch == ']' && depth == 0) {
            break;
        }
    }
    return count;
}

// The run of `allowed` characters starting at the first of `starters` after the key's colon.
std::optional<std::string_view> number_run(std::string_view text, std::string_view key,
                                           std::string_view starters, std::string_view allowed) {
    const auto at = find_key(text, key);
    if (!at) return std::nullopt;
    const size_t colon = text.find(':', *at);
    if (colon == npos) return std::nullopt;
    const size_t start = text.find_first_of(starters, colon + 1);
    if (start == npos) return std::nullopt;
    // The run ends at the first character outside the allowed set, or at the end of the text. For
    // "count": 36, the scan starts at the 3 and stops at the comma, giving 36.
    size_t end = text.find_first_not_of(allowed, start);
    if (end == npos) end = text.size();
    return text.substr(start, end - start);
}

// A whole or leading base-10 int32; nullopt for a run that does not convert or overflows.
std::optional<int32_t> to_int32(std::string_view run) {
    int32_t value = 0;
    // from_chars ignores the locale and reports overflow as an error instead of wrapping, so
    // 2147483648 becomes nullopt and the callers fall back to their default.
    const auto [ptr, ec] = std::from_chars(run.data(), run.data() + run.size(), value);
    if (ec != std::errc() || ptr == run.data()) return std::nullopt;
    return value;
}

// The defaults describe an accessor whose fields are missing: no buffer view, no elements, and a
// component type that matches none of the accepted ones.
struct Accessor {
    int32_t buffer_view = -1;
    int64_t byte_offset = 0;
    int64_t count = 0;
    int32_t component_type = 0;
    std::string type;
};

struct BufferView {
    int64_t byte_offset = 0;
    int64_t byte_length = 0;
    int64_t byte_stride = 0;
};

// Offsets, counts and strides are later cast to unsigned 64-bit values, where a negative number
// would turn into a huge one. Clamping to 0 first keeps the sums in the range that within relies
// on.
int32_t non_negative(int32_t v) { return v < 0 ? 0 : v; }

// Gives nullopt only when the array or the element is missing. Missing fields take defaults
// instead, and the caller judges them by type and count.
std::optional<Accessor> read_accessor(std::string_view json, int index) {
    std::string text;
    if (!get_array_element_object(json, "accessors", index, text)) return std::nullopt;
    Accessor a;
    a.buffer_view = parse_int_field(text, "bufferView", -1);
    a.byte_offset = non_negative(parse_int_field(text, "byteOffset", 0));
    a.count = non_negative(parse_int_field(text, "count", 0));
    a.component_type = parse_int_field(text, "componentType", 0);
    a.type = parse_string_field(text, "type");
    return a;
}

// An absent view, including index -1, comes back as all zeros, so the accessor's own offset then
// counts from the start of the BIN chunk.
BufferView read_view(std::string_view json, int index) {
    std::string text;
    BufferView v;
    if (!get_array_element_object(json, "bufferViews", index, text)) return v;
    v.byte_offset = non_negative(parse_int_field(text, "byteOffset", 0));
    v.byte_length = non_negative(parse_int_field(text, "byteLength", 0));
    v.byte_stride = non_negative(parse_int_field(text, "byteStride", 0));
    return v;
}

// Every read stays inside the BIN chunk: a hostile offset, count or stride fails the primitive.
bool within(uint64_t start, uint64_t step, uint64_t count, uint64_t element, size_t bin_size) {
    if (count == 0) return true;
    const uint64_t last = start + step * (count - 1);  // offsets and counts are < 2^31, no overflow
    // Measures to the end of the last element instead of count times step, since interleaved data
    // need not fill its final stride. With start 100, step 12, count 3 and element 12, the last
    // element starts at 124 and ends at 136, so a chunk of 136 bytes passes and one of 135 fails.
    return last + element <= bin_size;
}

bool read_vec3s(const uint8_t* bin, size_t bin_size, const Accessor& a, const BufferView& v,
                std::vector<float>& out) {
    // A stride of 0 means tightly packed, so elements lie 12 bytes apart, the size of three
    // floats.
    const uint64_t stride = v.byte_stride == 0 ? 12 : static_cast<uint64_t>(v.byte_stride);
    const uint64_t start = static_cast<uint64_t>(v.byte_offset) + static_cast<uint64_t>(a.byte_offset);
    // Must come before the resize: the stride is at least 1 here, so a passing count cannot exceed
    // the chunk size, and a bogus one is rejected before memory is allocated. On failure the
    // output is left untouched.
    if (!within(start, stride, static_cast<uint64_t>(a.count), 12, bin_size)) return false;
    out.resize(static_cast<size_t>(a.count) * 3);
    for (int64_t j = 0; j < a.count; ++j) {
        // memcpy is used because the source offset need not be aligned for a float.
        std::memcpy(&out[static_cast<size_t>(j) * 3], bin + start + static_cast<uint64_t>(j) * stride, 12);
    }
    return true;
}

// Narrows from the material to its pbrMetallicRoughness object before looking for baseColorFactor.
// nullopt at any step makes the caller keep the color the mesh already has.
std::optional<std::array<float, 4>> read_base_color(std::string_view json, int material) {
    std::string mat;
    if (!get_array_element_object(json, "materials", material, mat)) return std::nullopt;
    const auto pbr_open = value_opening(mat, "pbrMetallicRoughness", '{');
    if (!pbr_open) return std::nullopt;
    const auto pbr = object_at(mat, *pbr_open);
    if (!pbr) return std::nullopt;
    const auto open = value_opening(*pbr, "baseColorFactor", '[');
    if (!open) return std::nullopt;
    const size_t close = pbr->find(']', *open);
    if (close == npos) return std::nullopt;
    const std::string_view list = pbr->substr(*open + 1, close - *open - 1);
    std::vector<float> numbers;
    size_t pos = 0;
    while (true) {
        const size_t start = list.find_first_of("-0123456789.", pos);
        if (start == npos) break;
        size_t end = list.find_first_not_of("+-.0123456789eE", start);
        if (end == npos) end = list.size();
        float value = 0;
        const auto [ptr, ec] = std::from_chars(list.data() + start, list.data() + end, value);
        if (ec != std::errc() || ptr == list.data() + start)
            return std::nullopt;  // a token that is no number
        numbers.push_back(value);
        pos = end;
    }
    if (numbers.size() < 3) return std::nullopt;
    // Three numbers are accepted as an opaque color, so 0.8, 0.2, 0.1 gets an alpha of 1. Numbers
    // after the fourth are ignored.
    return std::array<float, 4>{numbers[0], numbers[1], numbers[2], numbers.size() == 3 ? 1.0f : numbers[3]};
}

// Builds smooth normals by summing face normals at shared vertices and then normalising. Indices
// must already be loaded and checked against the vertex count, because they address the arrays
// directly here.
void compute_normals(MeshData& mesh) {
    const size_t vertex_count = mesh.vertices.size() / 3;
    // Without indices, each three consecutive vertices form a triangle, and the sequence 0, 1, 2
    // and so on is stored in the mesh. If the vertex count is not a multiple of 3, no indices are
    // made and the normals all take the fallback below.
    if (mesh.indices.empty() && vertex_count % 3 == 0) {
        mesh.indices.resize(vertex_count);
        for (size_t i = 0; i < vertex_count; ++i) mesh.indices[i] = static_cast<uint32_t>(i);
    }
    mesh.normals.assign(vertex_count * 3, 0.0f);
    const float* v = mesh.vertices.data();
    float* n = mesh.normals.data();
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        const float e1[3] = {v[b * 3] - v[a * 3], v[b * 3 + 1] - v[a * 3 + 1], v[b * 3 + 2] - v[a * 3 + 2]};
        const float e2[3] = {v[c * 3] - v[a * 3], v[c * 3 + 1] - v[a * 3 + 1], v[c * 3 + 2] - v[a * 3 + 2]};
        // The cross product is left unnormalised, so its length is twice the triangle's area and
        // larger faces weigh more in the sum. For corners (0,0,0), (1,0,0) and (0,1,0) it is
        // (0,0,1), so counter-clockwise triangles face the viewer.
        const float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                e1[0] * e2[1] - e1[1] * e2[0]};
        for (uint32_t idx : {a, b, c}) {
            for (int k = 0; k < 3; ++k) n[idx * 3 + k] += cross[k];
        }
    }
    for (size_t i = 0; i < vertex_count; ++i) {
        float* p = n + i * 3;
        const double len = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
        // Vertices used by no triangle, or only by degenerate ones, have a sum near zero. They get
        // a unit vector along +Y, which avoids a division by zero.
        if (len <= 1e-12) {
            p[0] = 0.0f;
            p[1] = 1.0f;
            p[2] = 0.0f;
        } else {
            for (int k = 0; k < 3; ++k) p[k] = static_cast<float>(p[k] / len);
        }
    }
}

std::string format_mesh_line(size_t i, const MeshData& m) {
    // Even with 20-digit counts and the largest finite floats the line stays under 240 characters,
    // so it fits.
    char buf[256];
    std::snprintf(buf, sizeof buf, "Mesh %zu: vertices=%zu indices=%zu color=(%.6f,%.6f,%.6f)\n", i,
                  m.vertices.size() / 3, m.indices.size(), double(m.color[0]), double(m.color[1]),
                  double(m.color[2]));
    return buf;
}

}  // namespace

// The quotes are part of the search, so a key matches only as a whole name: mesh does not match
// "meshes". The result is the position of the opening quote.
std::optional<size_t> find_key(std::string_view text, std::string_view key) {
    std::string quoted;
    quoted.reserve(key.size() + 2);
    quoted.push_back('"');
    quoted.append(key);
    quoted.push_back('"');
    const size_t at = text.find(quoted);
    if (at == npos) return std::nullopt;
    return at;
}

// A missing key, a run that does not convert and an overflow all give the default, so callers
// cannot tell them apart.
int32_t parse_int_field(std::string_view text, std::string_view key, int32_t default_value) {
    const auto run = number_run(text, key, "-0123456789", "-0123456789");
    if (!run) return default_value;
    return to_int32(*run).value_or(default_value);
}

// Returns -1 when the attribute is absent or its number overflows, which the loader treats as not
// present.
int32_t parse_attribute_index(std::string_view text, std::string_view key) {
    const auto run = number_run(text, key, "0123456789", "0123456789");
    if (!run) return -1;
    return to_int32(*run).value_or(-1);
}

// Returns the raw text between the next two quotes after the colon, without decoding escapes.
// Anything missing gives an empty string.
std::string parse_string_field(std::string_view text, std::string_view key) {
    const auto at = find_key(text, key);
    if (!at) return {};
    const size_t colon = text.find(':', *at);
    if (colon == npos) return {};
    const size_t open = text.find('"', colon);
    if (open == npos) return {};
    const size_t close = text.find('"', open + 1);
    if (close == npos) return {};
    return std::string(text.substr(open + 1, close - open - 1));
}

// Copies the element, so the result does not depend on the lifetime of the source text. The output
// is unchanged when false is returned.
bool get_array_element_object(std::string_view text, std::string_view key, int index, std::string& out) {
    const auto open = value_opening(text, key, '[');
    if (!open) return false;
    const auto element = array_element_object(text, *open, index);
    if (!element) return false;
    out.assign(element->data(), element->size());
    return true;
}

// Loads primitive 0 of one mesh; further primitives are not read. The order matters: positions fix
// the vertex count, indices are checked against it, and normals come last because computing them
// needs both. On failure the mesh holds no geometry, though a material color may already be set.
bool load_mesh_primitive(std::string_view json, const uint8_t* bin, size_t bin_size, int mesh_index,
                         MeshData& mesh, std::string* log) {
    mesh = MeshData{};
    const std::string i_text = std::to_string(mesh_index);
    std::string mesh_obj;
    if (!get_array_element_object(json, "meshes", mesh_index, mesh_obj)) {
        append(log, "fail: mesh " + i_text + " not found\n");
        return false;
    }
    if (!find_key(mesh_obj, "primitives")) {
        append(log, "fail: no primitives in mesh " + i_text + "\n");
        return false;
    }
    const auto prims_open = value_opening(mesh_obj, "primitives", '[');
    if (!prims_open) {
        append(log, "fail: primitives array not found\n");
        return false;
    }
    const auto primitive = array_element_object(mesh_obj, *prims_open, 0);
    if (!primitive) {
        append(log, "fail: primitive 0 not found\n");
        return false;
    }
    const auto attrs_open = value_opening(*primitive, "attributes", '{');
    const auto attributes = attrs_open ? object_at(*primitive, *attrs_open) : std::nullopt;
    if (!attributes) {
        append(log, "fail: no attributes\n");
        return false;
    }
    const int32_t position_index = parse_attribute_index(*attributes, "POSITION");
    const int32_t normal_index = parse_attribute_index(*attributes, "NORMAL");
    const int32_t index_index = parse_int_field(*primitive, "indices", -1);
    const int32_t material_index = parse_int_field(*primitive, "material", -1);
    if (position_index < 0) {
        append(log, "fail: no POSITION\n");
        return false;
    }
    if (material_index >= 0) {
        if (auto color = read_base_color(json, material_index)) mesh.color = *color;
    }

    const auto pos_acc = read_accessor(json, position_index);
    if (!pos_acc) return false;
    std::optional<Accessor> normal_acc, index_acc;
    // An absent reference is allowed, but one that names a missing accessor fails the mesh, here
    // without a log message.
    if (normal_index >= 0 && !(normal_acc = read_accessor(json, normal_index))) return false;
    if (index_index >= 0 && !(index_acc = read_accessor(json, index_index))) return false;

    if (pos_acc->component_type != 5126 || pos_acc->type != "VEC3" || pos_acc->count <= 0) {
        append(log, "fail: pos type\n");
        return false;
    }
    if (!read_vec3s(bin, bin_size, *pos_acc, read_view(json, pos_acc->buffer_view), mesh.vertices)) {
        append(log, "fail: position data outside BIN chunk\n");
        return false;
    }
    const uint64_t vertex_count = static_cast<uint64_t>(pos_acc->count);

    if (index_acc && index_acc->count > 0) {
        const BufferView view = read_view(json, index_acc->buffer_view);
        const uint64_t start =
            static_cast<uint64_t>(view.byte_offset) + static_cast<uint64_t>(index_acc->byte_offset);
        const uint64_t count = static_cast<uint64_t>(index_acc->count);
        if (index_acc->component_type == 5125 || index_acc->component_type == 5123) {
            // The component type selects the element width: 5125 is read as four bytes and 5123 as
            // two. The same width serves as the step, so indices are taken as tightly packed.
            const uint64_t size = index_acc->component_type == 5125 ? 4 : 2;
            if (!within(start, size, count, size, bin_size)) {
                append(log, "fail: index data outside BIN chunk\n");
                mesh = MeshData{};
                return false;
            }
            mesh.indices.resize(count);
            for (uint64_t k = 0; k < count; ++k) {
                const uint8_t* p = bin + start + k * size;
                const uint32_t value = size == 4 ? read_u32(p) : static_cast<uint32_t>(p[0] | (p[1] << 8));
                // Guarantees that later lookups by index stay inside the vertex array. With 24
                // vertices, 23 is the highest index accepted.
                if (value >= vertex_count) {
                    append(log, "fail: index out of range\n");
                    mesh = MeshData{};
                    return false;
                }
                mesh.indices[k] = value;
            }
        } else {
            // Not fatal: the mesh goes on without indices, and compute_normals may still number
            // the vertices in sequence if it runs.
            append(log, "warn: unsupported index type\n");
        }
    }

    // File normals are used only if there is exactly one per vertex in the expected format.
    // Otherwise they are computed, so a loaded mesh has as many normals as vertices.
    if (normal_acc && normal_acc->component_type == 5126 && normal_acc->type == "VEC3" &&
        static_cast<uint64_t>(normal_acc->count) == vertex_count) {
        if (!read_vec3s(bin, bin_size, *normal_acc, read_view(json, normal_acc->buffer_view), mesh.normals)) {
            append(log, "fail: normal data outside BIN chunk\n");
            mesh = MeshData{};
            return false;
        }
    } else {
        compute_normals(mesh);
    }
    return true;
}

bool load_glb_bytes(const uint8_t* data, size_t size, GLBModel& model, std::string* log) {
    model.clear();
    if (size < 12) {
        append(log, "fail: header\n");
        return false;
    }
    if (std::memcmp(data, "glTF", 4) != 0 || read_u32(data + 4) != 2) {
        append(log, "fail: magic/version\n");
        return false;
    }
    // 20 bytes are the 12-byte file header plus the length and tag of the first chunk, both read
    // just below.
    if (size < 20) return false;
    // Held in 64 bits so that adding two 32-bit lengths and the fixed offsets cannot wrap past the
    // size checks.
    const uint64_t json_length = read_u32(data + 12);
    if (20 + json_length > size) return false;
    if (std::memcmp(data + 16, "JSON", 4) != 0) {
        append(log, "fail: first chunk not JSON\n");
        return false;
    }
    // A view into the caller's buffer, not a copy, so the data must outlive the whole load.
    const std::string_view json(reinterpret_cast<const char*>(data + 20), static_cast<size_t>(json_length));
    if (28 + json_length > size) return false;
    // The second chunk's header follows the JSON directly. With a JSON length of 100, its length
    // is at byte 120, its tag at 124 and its data at 128.
    const uint64_t bin_length = read_u32(data + 20 + json_length);
    if (28 + json_length + bin_length > size) return false;
    if (std::memcmp(data + 24 + json_length, "BIN\0", 4) != 0) {
        append(log, "fail: second chunk not BIN\n");
        return false;
    }
    const uint8_t* bin = data + 28 + json_length;

    const int mesh_count = count_meshes(json);
    append(log, "Found " + std::to_string(mesh_count) + " meshes\n");
    for (int i = 0; i < mesh_count; ++i) {
        MeshData mesh;
        std::string mesh_log;
        // Each mesh writes to its own log, so its messages can be placed after the failure heading
        // or before the summary line.
        if (load_mesh_primitive(json, bin, static_cast<size_t>(bin_length), i, mesh, &mesh_log)) {
            append(log, mesh_log);  // warnings of a mesh that loaded
            append(log, format_mesh_line(static_cast<size_t>(i), mesh));
            model.push_back(std::move(mesh));
        } else {
            append(log, "Failed to load mesh " + std::to_string(i) + ": " + mesh_log + "\n");
        }
    }
    return !model.empty();
}

// The model is cleared before the file is opened, so a failed load never leaves earlier meshes
// behind.
bool load_glb_model(const std::string& path, GLBModel& model, std::string* log) {
    model.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        append(log, "fail: read file\n");
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    return load_glb_bytes(bytes.data(), bytes.size(), model, log);
}

bool load_glb_mesh(const std::string& path, MeshData& mesh, std::string* log) {
    GLBModel model;
    if (!load_glb_model(path, model, log)) return false;
    // This is the first mesh that loaded, which is not mesh 0 of the file if that one was skipped.
    // front() is valid because success means the model is not empty, and on failure the caller's
    // mesh is left as it was.
    mesh = model.front();
    return true;
}

}  // namespace gyroscene
