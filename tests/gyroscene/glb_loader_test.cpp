/*
 * Feeds the GLB loader small files assembled in memory and compares the meshes and the log text it
 * leaves. The fixture header supplies the container and the JSON skeleton, load() runs the bytes
 * through the loader with a fresh model and log, and tables vary one aspect per row. The tests
 * cover refusals, colours, index and normal sources, strided data and partial failure, then the
 * text scanners directly and a shipped model. Log texts are compared exactly in several places, so
 * rewording a loader message means updating the expectations here.
 */
#include "glb_loader.h"

#include <cmath>
#include <fstream>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "glb_fixture.h"

using namespace gyroscene;
using namespace gyrotest;

namespace {

// Outcome of one in-memory load; ok has no default and is set by load().
struct Loaded {
    bool ok;
    GLBModel model;
    std::string log;
};

// Starts from an empty log each time, so a test can compare the whole text rather than search it.
Loaded load(const std::vector<uint8_t>& bytes) {
    Loaded r;
    r.ok = load_glb_bytes(bytes.data(), bytes.size(), r.model, &r.log);
    return r;
}

// Neither constant has surrounding brackets, so a case can append further entries before closing
// the array. Three VEC3 floats take 3 * 12 = 36 bytes, exactly the length of the view below.
const char* const kPosAccessor = R"({"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"})";
const char* const kPosView = R"({"buffer":0,"byteOffset":0,"byteLength":36})";

// A single-mesh file built from the given primitive, accessors and views over a triangle's floats
// followed by the given extra bytes.
std::vector<uint8_t> mesh_file(const std::string& primitive, const std::string& accessors,
                               const std::string& views, const std::vector<uint8_t>& extra = {}) {
    // The nine floats fill bytes 0 to 35, so the extra bytes begin at offset 36, the offset
    // idx_view uses.
    Bin bin;
    bin.floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
    bin.bytes.insert(bin.bytes.end(), extra.begin(), extra.end());
    return make_glb(one_mesh(primitive, accessors, views), bin.bytes);
}

struct RejectCase {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string log;  // the whole text log
};

}  // namespace

// Every refusal with the exact text the loader leaves; hostile offsets, counts, strides and indices
// are refused rather than read.
TEST(GlbLoader, RejectsEachBrokenFileWithItsReason) {
    // Describes a valid triangle, so a container case built on it can fail only through the one
    // thing it alters.
    const std::string triangle_json =
        one_mesh(R"({"attributes":{"POSITION":0}})", std::string("[") + kPosAccessor + "]",
                 std::string("[") + kPosView + "]");
    Bin tri;
    tri.floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
    // The reason carries its own newline and the loader adds another, hence the blank line in the
    // expected log. An empty reason stands for a mesh that is refused without an explanation.
    auto mesh_fail = [](const std::string& reason) {
        return "Found 1 meshes\nFailed to load mesh 0: " + reason + "\n";
    };
    std::vector<uint8_t> indices_u16;
    // Stored low byte first as 0, 0, 1, 0, 7, 0. Index 7 has no vertex, as the triangle ends at
    // vertex 2.
    for (uint16_t v : {0, 1, 7}) {
        indices_u16.push_back(static_cast<uint8_t>(v));
        indices_u16.push_back(static_cast<uint8_t>(v >> 8));
    }
    // Starts with a comma and ends with the closing bracket: it is glued on after "[" and
    // kPosAccessor, and becomes accessor 1. idx_view is built the same way and spans three 16-bit
    // indices.
    const std::string idx_acc = R"(,{"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}])";
    const std::string idx_view = R"(,{"byteOffset":36,"byteLength":6}])";

    // The rows go from the container through the JSON structure to data ranges. Truncated chunks
    // are expected to fail with an empty log, while a wrong tag gets a message. The range cases go
    // past the 36 position bytes in different ways: four vertices need 48 bytes, and one vertex at
    // offset 30 ends at 42. The very large count, offset and stride also check that the range
    // arithmetic does not wrap: 2147483647 vertices of 12 bytes do not fit in 32 bits.
    const std::vector<RejectCase> cases = {
        {"ten bytes", std::vector<uint8_t>(10, 0), "fail: header\n"},
        {"version 1", make_glb(triangle_json, tri.bytes, {.version = 1}), "fail: magic/version\n"},
        {"bad magic",
         [&] {
             auto b = make_glb(triangle_json, tri.bytes);
             b[0] = 'x';
             return b;
         }(),
         "fail: magic/version\n"},
        {"header only", std::vector<uint8_t>{'g', 'l', 'T', 'F', 2, 0, 0, 0, 0, 0, 0, 0, 1, 0}, ""},
        {"json length beyond file", make_glb(triangle_json, tri.bytes, {.json_length_delta = 10000}), ""},
        {"first chunk not JSON", make_glb(triangle_json, tri.bytes, {.json_type = "JSOX"}),
         "fail: first chunk not JSON\n"},
        {"bin length beyond file", make_glb(triangle_json, tri.bytes, {.bin_length_delta = 1}), ""},
        {"bin header cut",
         [&] {
             auto b = make_glb(triangle_json, {});
             // With an empty BIN chunk the file ends in its 8-byte chunk header; dropping 6 bytes
             // leaves half of the length field.
             b.resize(b.size() - 6);
             return b;
         }(),
         ""},
        {"second chunk not BIN", make_glb(triangle_json, tri.bytes, {.bin_type = "BIM"}),
         "fail: second chunk not BIN\n"},
        {"no meshes", make_glb(R"({"meshes":[]})", tri.bytes), "Found 0 meshes\n"},
        {"no primitives", make_glb(R"({"meshes":[{"name":"a"}]})", tri.bytes),
         mesh_fail("fail: no primitives in mesh 0\n")},
        {"primitives not an array", make_glb(R"({"meshes":[{"primitives":{}}]})", tri.bytes),
         mesh_fail("fail: primitives array not found\n")},
        {"empty primitives", make_glb(R"({"meshes":[{"primitives":[]}]})", tri.bytes),
         mesh_fail("fail: primitive 0 not found\n")},
        {"no attributes", mesh_file(R"({"indices":0})", "[]", "[]"), mesh_fail("fail: no attributes\n")},
        {"attributes not an object", mesh_file(R"({"attributes":5})", "[]", "[]"),
         mesh_fail("fail: no attributes\n")},
        {"no POSITION", mesh_file(R"({"attributes":{"NORMAL":0}})", "[]", "[]"),
         mesh_fail("fail: no POSITION\n")},
        {"position accessor missing", mesh_file(R"({"attributes":{"POSITION":4}})", "[]", "[]"),
         mesh_fail("")},
        {"positions not float",
         mesh_file(R"({"attributes":{"POSITION":0}})",
                   R"([{"bufferView":0,"componentType":5125,"count":3,"type":"VEC3"}])", "[]"),
         mesh_fail("fail: pos type\n")},
        {"positions not VEC3",
         mesh_file(R"({"attributes":{"POSITION":0}})",
                   R"([{"bufferView":0,"componentType":5126,"count":3,"type":"VEC2"}])", "[]"),
         mesh_fail("fail: pos type\n")},
        {"count past the BIN chunk",
         mesh_file(R"({"attributes":{"POSITION":0}})",
                   R"([{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3"}])", "[]"),
         mesh_fail("fail: position data outside BIN chunk\n")},
        {"huge count",
         mesh_file(R"({"attributes":{"POSITION":0}})",
                   R"([{"bufferView":0,"componentType":5126,"count":2147483647,"type":"VEC3"}])", "[]"),
         mesh_fail("fail: position data outside BIN chunk\n")},
        {"view offset past the BIN chunk",
         mesh_file(R"({"attributes":{"POSITION":0}})", std::string("[") + kPosAccessor + "]",
                   R"([{"byteOffset":2147483647}])"),
         mesh_fail("fail: position data outside BIN chunk\n")},
        {"accessor offset past the BIN chunk",
         mesh_file(R"({"attributes":{"POSITION":0}})",
                   R"([{"bufferView":0,"byteOffset":30,"componentType":5126,"count":1,"type":"VEC3"}])",
                   "[]"),
         mesh_fail("fail: position data outside BIN chunk\n")},
        {"stride past the BIN chunk",
         mesh_file(R"({"attributes":{"POSITION":0}})", std::string("[") + kPosAccessor + "]",
                   R"([{"byteOffset":0,"byteStride":2000000000}])"),
         mesh_fail("fail: position data outside BIN chunk\n")},
        {"index out of range",
         mesh_file(R"({"attributes":{"POSITION":0},"indices":1})", std::string("[") + kPosAccessor + idx_acc,
                   std::string("[") + kPosView + idx_view, indices_u16),
         mesh_fail("fail: index out of range\n")},
        {"indices past the BIN chunk",
         mesh_file(R"({"attributes":{"POSITION":0},"indices":1})",
                   std::string("[") + kPosAccessor +
                       R"(,{"bufferView":1,"componentType":5125,"count":300,"type":"SCALAR"}])",
                   std::string("[") + kPosView + idx_view, indices_u16),
         mesh_fail("fail: index data outside BIN chunk\n")},
        {"normals past the BIN chunk",
         mesh_file(R"({"attributes":{"POSITION":0,"NORMAL":1}})",
                   std::string("[") + kPosAccessor +
                       R"(,{"bufferView":1,"componentType":5126,"count":3,"type":"VEC3"}])",
                   std::string("[") + kPosView + R"(,{"byteOffset":30}])"),
         mesh_fail("fail: normal data outside BIN chunk\n")},
    };
    for (const RejectCase& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded r = load(c.bytes);
        EXPECT_FALSE(r.ok);
        // A refused file must not leave a partly filled mesh behind for the caller.
        EXPECT_TRUE(r.model.empty());
        EXPECT_EQ(r.log, c.log);
    }
}

TEST(GlbLoader, MissingFileAndLoadGlbMesh) {
    // Starts with one mesh in it, so the check below proves that a failed load clears what the
    // caller passed in.
    GLBModel model{MeshData{}};
    std::string log;
    EXPECT_FALSE(load_glb_model("/nonexistent/camera.glb", model, &log));
    EXPECT_TRUE(model.empty());
    EXPECT_EQ(log, "fail: read file\n");

    QTemporaryDir dir;
    const std::string path = dir.filePath("tri.glb").toStdString();
    const auto bytes = triangle_glb(R"(,"material":0)",
                                    R"([{"pbrMetallicRoughness":{"baseColorFactor":[0.25,0.5,0.75,0.5]}}])");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    MeshData mesh;
    // Also shows that a null log is accepted on the success path.
    ASSERT_TRUE(load_glb_mesh(path, mesh, nullptr));
    EXPECT_EQ(mesh.vertices, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(mesh.color, (std::array<float, 4>{0.25f, 0.5f, 0.75f, 0.5f}));
}

TEST(GlbLoader, TriangleGetsComputedNormalsAndLogLine) {
    Loaded r = load(triangle_glb());
    ASSERT_TRUE(r.ok) << r.log;
    ASSERT_EQ(r.model.size(), 1u);
    const MeshData& m = r.model[0];
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2}));
    // The edges (1, 0, 0) and (0, 1, 0) have the cross product (0, 0, 1), which every corner of
    // the triangle receives.
    EXPECT_EQ(m.normals, (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
    // No material is given, so the default grey with full alpha applies. The log line below prints
    // the first three channels and leaves out alpha.
    EXPECT_EQ(m.color, (std::array<float, 4>{0.8f, 0.8f, 0.8f, 1.0f}));
    EXPECT_EQ(r.log, "Found 1 meshes\nMesh 0: vertices=3 indices=3 color=(0.800000,0.800000,0.800000)\n");
}

TEST(GlbLoader, BaseColorFactorTable) {
    struct Case {
        const char* factor;
        std::array<float, 4> color;
    };
    // Three numbers are enough and alpha then becomes 1. Values outside 0 to 1 are kept as they
    // are, not clamped. Too few numbers or a malformed one drop the whole factor in favour of the
    // default, rather than keeping the part that could be read.
    const Case cases[] = {
        {"[1, 0, 0]", {1, 0, 0, 1}},
        {"[0.5,0.25,1e-1,0.5]", {0.5f, 0.25f, 0.1f, 0.5f}},
        {"[-1.5E0, 2, 3]", {-1.5f, 2, 3, 1}},
        {"[1, 0]", {0.8f, 0.8f, 0.8f, 1.0f}},
        {"[1, -, 0]", {0.8f, 0.8f, 0.8f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        // The primitive asks for material 1 and entry 0 has no colour, so a loader that took the
        // first material would return the default grey.
        Loaded r =
            load(triangle_glb(R"(,"material":1)",
                              std::string(R"([{"name":"skip"},{"pbrMetallicRoughness":{"baseColorFactor":)") +
                                  c.factor + "}}]"));
        ASSERT_TRUE(r.ok) << r.log;
        EXPECT_EQ(r.model[0].color, c.color);
    }
}

TEST(GlbLoader, IndexAndNormalSourcesTable) {
    // Six vertices: two triangles facing +z; index and normal data follow the positions.
    Bin bin;
    bin.floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0, 0, 3, 0, 0, 2, 1, 0});                     // 0..71
    // The two trailing zeros are padding: they bring the next block to offset 80, and with it the
    // 32-bit indices to 92 and the normals to 104, all multiples of 4.
    const size_t u8 = bin.add<uint8_t>({0, 1, 2, 3, 4, 5, 0, 0});                           // 72
    const size_t u16 = bin.add<uint16_t>({5, 4, 3, 2, 1, 0});                               // 80
    const size_t u32 = bin.add<uint32_t>({0, 1, 2});                                        // 92
    const size_t nrm = bin.floats({1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0});  // 104
    // View i belongs to accessor i in the lambda below. The views give no byteLength, and the
    // files are still expected to load.
    const std::string views = "[{\"byteOffset\":0},{\"byteOffset\":" + std::to_string(u8) +
                              "},{\"byteOffset\":" + std::to_string(u16) +
                              "},{\"byteOffset\":" + std::to_string(u32) +
                              "},{\"byteOffset\":" + std::to_string(nrm) + "}]";
    // The position and normal counts are parameters so that one row can make them disagree; the
    // index accessors stay fixed.
    auto accessors = [](int pos_count, int nrm_count) {
        return "[{\"bufferView\":0,\"componentType\":5126,\"count\":" + std::to_string(pos_count) +
               ",\"type\":\"VEC3\"},"
               R"({"bufferView":1,"componentType":5121,"count":6,"type":"SCALAR"},)"
               R"({"bufferView":2,"componentType":5123,"count":6,"type":"SCALAR"},)"
               R"({"bufferView":3,"componentType":5125,"count":3,"type":"SCALAR"},)"
               "{\"bufferView\":4,\"componentType\":5126,\"count\":" +
               std::to_string(nrm_count) + ",\"type\":\"VEC3\"}]";
    };
    const std::vector<float> from_file(18, 0),
        plus_z = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    // These point along +x, while computed normals for this flat geometry point along z or fall
    // back to +y, so the result tells which source was used.
    std::vector<float> file_normals;
    for (int i = 0; i < 6; ++i) file_normals.insert(file_normals.end(), {1, 0, 0});
    struct Case {
        const char* name;
        std::string primitive;
        int pos_count;
        int nrm_count;
        std::vector<uint32_t> indices;
        std::vector<float> normals;
        bool warns;
    };
    // Reversed indices turn the winding round: corners 5, 4, 3 give edges (1, -1, 0) and (0, -1,
    // 0), whose cross product points to -z. Vertices that no triangle uses get +y. 8-bit indices
    // are not read; the loader warns and numbers the vertices in order instead. Without indices,
    // that numbering is also expected when normals must be computed, but not when the file
    // supplies them, so code using a mesh must be ready for an empty index list. Five normals for
    // six positions are ignored and computed afresh.
    const std::vector<Case> cases = {
        {"no indices, six vertices",
         R"({"attributes":{"POSITION":0}})",
         6,
         6,
         {0, 1, 2, 3, 4, 5},
         plus_z,
         false},
        {"uint16 indices",
         R"({"attributes":{"POSITION":0},"indices":2})",
         6,
         6,
         {5, 4, 3, 2, 1, 0},
         {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1},
         false},
        {"uint32 indices leave 3..5 unused",
         R"({"attributes":{"POSITION":0},"indices":3})",
         6,
         6,
         {0, 1, 2},
         {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0},
         false},
        {"uint8 indices rebuilt",
         R"({"attributes":{"POSITION":0},"indices":1})",
         6,
         6,
         {0, 1, 2, 3, 4, 5},
         plus_z,
         true},
        {"normals from the file keep no indices",
         R"({"attributes":{"POSITION":0,"NORMAL":4}})",
         6,
         6,
         {},
         file_normals,
         false},
        {"normal count mismatch computes",
         R"({"attributes":{"NORMAL":4,"POSITION":0}})",
         6,
         5,
         {0, 1, 2, 3, 4, 5},
         plus_z,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded r =
            load(make_glb(one_mesh(c.primitive, accessors(c.pos_count, c.nrm_count), views), bin.bytes));
        ASSERT_TRUE(r.ok) << r.log;
        EXPECT_EQ(r.model[0].indices, c.indices);
        EXPECT_EQ(r.model[0].normals, c.normals);
        // Compares presence with the flag both ways, so a warning in a row that should be quiet
        // fails too.
        EXPECT_EQ(r.log.find("warn: unsupported index type\n") != std::string::npos, c.warns) << r.log;
    }
    // Seven vertices without indices: nothing to build triangles from.
    Bin seven;
    // Seven is not a multiple of three, so no index list is made, yet the load succeeds and there
    // is still one normal per vertex: 7 * 3 = 21 floats. The empty view object shows that its
    // offset and stride may be left out.
    seven.floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0, 0, 3, 0, 0, 2, 1, 0, 5, 5, 5});
    Loaded r =
        load(make_glb(one_mesh(R"({"attributes":{"POSITION":0}})",
                               R"([{"bufferView":0,"componentType":5126,"count":7,"type":"VEC3"}])", "[{}]"),
                      seven.bytes));
    ASSERT_TRUE(r.ok) << r.log;
    EXPECT_TRUE(r.model[0].indices.empty());
    EXPECT_EQ(r.model[0].normals.size(), 21u);
}

TEST(GlbLoader, InterleavedStrideAndDegenerateTriangles) {
    // Position then a 12-byte filler per vertex; the third vertex repeats the first, so the
    // triangle is degenerate and every normal falls back to +y.
    Bin bin;
    // With a stride of 24 the positions start at bytes 0, 24 and 48. If the stride were ignored,
    // the second vertex would come out as 9, 9, 9.
    bin.floats({1, 2, 3, 9, 9, 9, 4, 5, 6, 9, 9, 9, 1, 2, 3, 9, 9, 9});
    Loaded r = load(make_glb(one_mesh(R"({"attributes":{"POSITION":0}})",
                                      R"([{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}])",
                                      R"([{"byteOffset":0,"byteStride":24}])"),
                             bin.bytes));
    ASSERT_TRUE(r.ok) << r.log;
    // The loaded positions are tightly packed, with the filler gone. Corner 2 equals corner 0, so
    // one edge has zero length and the cross product has no direction to normalize.
    EXPECT_EQ(r.model[0].vertices, (std::vector<float>{1, 2, 3, 4, 5, 6, 1, 2, 3}));
    EXPECT_EQ(r.model[0].normals, (std::vector<float>{0, 1, 0, 0, 1, 0, 0, 1, 0}));
}

TEST(GlbLoader, FailedMeshDoesNotStopTheOthersAndOnlyPrimitiveZeroCounts) {
    Bin bin;
    // Two triangles: the first in the z = 0 plane, the second, from byte 36, in the x = 0 plane,
    // so the vertices reveal which accessor was read.
    bin.floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0});
    const std::string json =
        R"({"meshes":[{"primitives":[{"attributes":{"NORMAL":0}}]},)"
        R"({"primitives":[{"attributes":{"POSITION":1}},{"attributes":{"POSITION":0}}]}],)"
        R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},)"
        R"({"bufferView":0,"byteOffset":36,"componentType":5126,"count":3,"type":"VEC3"}],"bufferViews":[{}]})";
    Loaded r = load(make_glb(json, bin.bytes));
    ASSERT_TRUE(r.ok) << r.log;
    // Failed meshes are left out without a placeholder, so a position in the model is not the mesh
    // number in the file: mesh 1 of the log is entry 0 here.
    ASSERT_EQ(r.model.size(), 1u);
    EXPECT_EQ(r.model[0].vertices, (std::vector<float>{0, 0, 0, 0, 0, 1, 0, 1, 0}));
    EXPECT_EQ(r.log,
              "Found 2 meshes\nFailed to load mesh 0: fail: no POSITION\n\n"
              "Mesh 1: vertices=3 indices=3 color=(0.800000,0.800000,0.800000)\n");
}

TEST(GlbLoader, ScannersTable) {
    // The result is the position of the key's opening quote, 8 in this text; "ab" must not match
    // although it begins with the same letter.
    EXPECT_EQ(find_key(R"({"ab":1,"a":2})", "a"), std::optional<size_t>(8));
    EXPECT_EQ(find_key(R"({"ab":1})", "a"), std::nullopt);

    struct IntCase {
        const char* text;
        int32_t field;      // parse_int_field with default 77
        int32_t attribute;  // parse_attribute_index
    };
    // Both scanners stop at the first character that is not a digit, so 12-3 reads as 12. They
    // differ on a minus sign: the field parser returns -4 while the attribute parser skips the
    // sign and returns 4. A missing key, colon or digit, a string value and a number too big for
    // 32 bits all yield the fallback, 77 or -1.
    const IntCase ints[] = {
        {R"({"k": 12})", 12, 12},  {R"({"k": -4})", -4, 4},
        {R"({"k":12-3})", 12, 12}, {R"({"k":"x"})", 77, -1},
        {R"({"k"})", 77, -1},      {R"({"j":5})", 77, -1},
        {R"({"k":-})", 77, -1},    {R"({"k":99999999999})", 77, -1},
    };
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_int_field(c.text, "k", 77), c.field);
        EXPECT_EQ(parse_attribute_index(c.text, "k"), c.attribute);
    }
    EXPECT_EQ(parse_string_field(R"({"type" : "VEC3"})", "type"), "VEC3");
    // A value that is not a string gives the same empty result as having no text.
    EXPECT_EQ(parse_string_field(R"({"type" : 3})", "type"), "");

    // Elements that are not objects are skipped without being counted, so the list holds object 0
    // and object 1 although they sit at places 1 and 3. The brackets nested inside the first
    // object must not end the list.
    const std::string text = R"({"list":[1,{"a":{"b":[{}]}},"x",{"c":2}],"other":[{"d":3}]})";
    std::string out;
    ASSERT_TRUE(get_array_element_object(text, "list", 0, out));
    EXPECT_EQ(out, R"({"a":{"b":[{}]}})");
    ASSERT_TRUE(get_array_element_object(text, "list", 1, out));
    EXPECT_EQ(out, R"({"c":2})");
    // The search ends at the list's closing bracket and must not run on into the object under
    // "other".
    EXPECT_FALSE(get_array_element_object(text, "list", 2, out));
    EXPECT_FALSE(get_array_element_object(text, "list", -1, out));
    // Only braces nest: a bracket at depth 0 closes the array.
    EXPECT_FALSE(get_array_element_object(R"({"list":[[],{"c":2}]})", "list", 0, out));
    // An object whose closing brace is missing is refused rather than returned in part.
    EXPECT_FALSE(get_array_element_object(R"({"list":[{"open":1)", "list", 0, out));
}

TEST(GlbLoader, ShippedCameraModelLoads) {
    GLBModel model;
    std::string log;
    // The macro has to expand to a string literal, since it is joined to the path by literal
    // concatenation.
    ASSERT_TRUE(load_glb_model(ZV_SOURCE_ASSETS "/3d_models/camera.glb", model, &log)) << log;
    ASSERT_GE(model.size(), 2u) << "a body and a lens at least";
    // Loading succeeds even when some meshes are refused, so the return value alone would not show
    // a dropped part.
    EXPECT_EQ(log.find("Failed"), std::string::npos) << log;
    for (const MeshData& m : model) {
        EXPECT_FALSE(m.indices.empty());
        // Equal sizes mean one normal per vertex, whether it was read from the file or computed.
        EXPECT_EQ(m.normals.size(), m.vertices.size());
    }
}
