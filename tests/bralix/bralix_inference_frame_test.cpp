/*
 * Checks the path of an inference frame from JSON text through the DTO to the entity, and the
 * class counts computed on the entity. Three sample frames, one per frame type, serve as valid
 * starting points, and the rule table damages a copy of one and compares the error text.
 * Validation runs in a fixed order: the type's form, the result, the stream sizes, the list that
 * belongs to the type, the frame's own fields and last the list elements. The mapper tests then
 * show which absent values become defaults.
 */
#include "features/bralix/domain/entities/bralix_inference_frame.h"

#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "bralix_test_support.h"
#include "core/errors/app_errors.h"
#include "features/bralix/data/dto/bralix_inference_frame_dto.h"
#include "features/bralix/data/mappers/bralix_inference_frame_mapper.h"

namespace zv::test {
namespace {

// Each call parses a new value, so a test can edit its copy without touching another case. Every
// number here has its expected JSON kind, which makes a single edit the only cause of an error.
Json detectionFrame() {
    return Json::parse(R"({"type":"detection",
        "result":{"objects":[{"class_id":0,"label":"person","confidence":0.9,
                              "bbox":{"x":0.1,"y":0.2,"w":0.3,"h":0.4}}]},
        "stream":{"width":1920,"height":1080},"schema_version":"1.0","frame_id":12,"timestamp_us":1000})");
}

// The first landmark has no z and the set has no score, which lets the mapper test see both
// defaults. The second landmark writes x and y as whole numbers, which must be accepted where a
// decimal is expected.
Json landmarksFrame() {
    return Json::parse(R"({"type":"landmarks",
        "result":{"sets":[{"landmarks":[{"x":0.5,"y":0.25},{"x":1,"y":0,"z":-0.5}],"label":"face"}]},
        "stream":{"width":640,"height":480},"schema_version":"1.0","frame_id":3,"timestamp_us":7})");
}

// The confidence is written as 1, without a decimal point, to show that a number field takes an
// integer too.
Json classificationFrame() {
    return Json::parse(R"({"type":"classification",
        "result":{"top_k":[{"class_id":281,"label":"tabby cat","confidence":1}]},
        "stream":{"width":1,"height":1},"schema_version":"2","frame_id":1,"timestamp_us":2})");
}

// The text of the FormatException fromJson throws, or "ok".
QString outcome(const Json& j) {
    // Only FormatException is turned into text. Any other exception type leaves the function and
    // fails the test, so a rule that throws the wrong type cannot pass.
    try {
        BralixInferenceFrameDto::fromJson(j);
        return QStringLiteral("ok");
    } catch (const FormatException& e) {
        return e.message();
    }
}

// A row starts from a valid frame and applies one edit. An absent or null "objects" is fine in a
// landmarks frame but an error in a detection frame, where the list is required.
TEST(BralixInferenceFrameDto, EachRuleAndItsErrorText) {
    using Edit = std::function<void(Json&)>;
    struct Case {
        const char* name;
        // The base is a function, not a value, so that each row gets a frame of its own.
        Json (*base)();
        Edit edit;
        const char* expected;
    };
    // Integer fields go by how the number is written as well as by its value: 12.0 and 0.0 are
    // refused although they are whole. The largest unsigned 64-bit value is refused too, since it
    // does not fit the signed 64-bit range that ends at 9223372036854775807.
    const std::vector<Case> cases{
        {"valid detection", detectionFrame, [](Json&) {}, "ok"},
        {"root a list", detectionFrame, [](Json& j) { j = Json::array(); },
         R"(Field "root" must be an object)"},
        {"type missing", detectionFrame, [](Json& j) { j.erase("type"); },
         R"(Field "type" must be a string)"},
        {"type a number", detectionFrame, [](Json& j) { j["type"] = 1; }, R"(Field "type" must be a string)"},
        {"result missing", detectionFrame, [](Json& j) { j.erase("result"); },
         R"(Missing required field "result")"},
        {"result a list", detectionFrame, [](Json& j) { j["result"] = Json::array(); },
         R"(Field "result" must be an object)"},
        {"stream missing", detectionFrame, [](Json& j) { j.erase("stream"); },
         R"(Missing required field "stream")"},
        {"stream null", detectionFrame, [](Json& j) { j["stream"] = nullptr; },
         R"(Field "stream" must be an object)"},
        {"width 1.5", detectionFrame, [](Json& j) { j["stream"]["width"] = 1.5; },
         R"(Field "width" must be an int)"},
        {"height missing", detectionFrame, [](Json& j) { j["stream"].erase("height"); },
         R"(Field "height" must be an int)"},
        {"unknown type", detectionFrame, [](Json& j) { j["type"] = "pose"; },
         R"(Unsupported inference metadata type "pose")"},
        {"objects missing", detectionFrame, [](Json& j) { j["result"].erase("objects"); },
         R"(Field "objects" must be a list)"},
        {"top_k an object", classificationFrame, [](Json& j) { j["result"]["top_k"] = Json::object(); },
         R"(Field "top_k" must be a list)"},
        {"sets missing", landmarksFrame, [](Json& j) { j["result"].erase("sets"); },
         R"(Field "sets" must be a list)"},
        {"landmark objects a text", landmarksFrame, [](Json& j) { j["result"]["objects"] = "none"; },
         R"(Field "objects" must be a list)"},
        {"landmark objects null", landmarksFrame, [](Json& j) { j["result"]["objects"] = nullptr; }, "ok"},
        {"schema_version a number", detectionFrame, [](Json& j) { j["schema_version"] = 1; },
         R"(Field "schema_version" must be a string)"},
        {"frame_id 12.0", detectionFrame, [](Json& j) { j["frame_id"] = Json::parse("12.0"); },
         R"(Field "frame_id" must be an int)"},
        {"frame_id beyond 64 bits", detectionFrame,
         [](Json& j) { j["frame_id"] = std::numeric_limits<std::uint64_t>::max(); },
         R"(Field "frame_id" must be an int)"},
        {"timestamp_us a text", detectionFrame, [](Json& j) { j["timestamp_us"] = "1"; },
         R"(Field "timestamp_us" must be an int)"},
        {"detection not an object", detectionFrame, [](Json& j) { j["result"]["objects"].push_back(5); },
         R"(Field "detection" must be an object)"},
        {"classification not an object", classificationFrame,
         [](Json& j) { j["result"]["top_k"][0] = "cat"; }, R"(Field "classification" must be an object)"},
        {"landmark set not an object", landmarksFrame,
         [](Json& j) { j["result"]["sets"][0] = Json::array(); },
         R"(Field "landmark_set" must be an object)"},
        {"landmark not an object", landmarksFrame,
         [](Json& j) { j["result"]["sets"][0]["landmarks"][1] = 1; },
         R"(Field "landmark" must be an object)"},
        {"class_id 0.0", detectionFrame, [](Json& j) { j["result"]["objects"][0]["class_id"] = 0.0; },
         R"(Field "class_id" must be an int)"},
        {"confidence a text", detectionFrame,
         [](Json& j) { j["result"]["objects"][0]["confidence"] = "0.9"; },
         R"(Field "confidence" must be a number)"},
        {"bbox missing", detectionFrame, [](Json& j) { j["result"]["objects"][0].erase("bbox"); },
         R"(Missing required field "bbox")"},
        {"bbox h missing", detectionFrame, [](Json& j) { j["result"]["objects"][0]["bbox"].erase("h"); },
         R"(Field "h" must be a number)"},
        {"set label missing", landmarksFrame, [](Json& j) { j["result"]["sets"][0].erase("label"); },
         R"(Field "label" must be a string)"},
        {"score a text", landmarksFrame, [](Json& j) { j["result"]["sets"][0]["score"] = "high"; },
         R"(Field "score" must be a number)"},
        {"landmark z a text", landmarksFrame,
         [](Json& j) { j["result"]["sets"][0]["landmarks"][0]["z"] = "0"; }, R"(Field "z" must be a number)"},
        // The first failing step wins, in the documented order.
        {"type before result", detectionFrame,
         [](Json& j) {
             // From here on the rows break two things at once, and the expected text tells which
             // check ran first. Here the missing result would give "Missing required field" if it
             // were looked at before the type.
             j["type"] = 3;
             j.erase("result");
         },
         R"(Field "type" must be a string)"},
        {"stream sizes before the type's list", detectionFrame,
         [](Json& j) {
             // "pose" is a string, so it passes the first check on the type. It is refused as
             // unsupported only when its list is looked up, which is after the height has failed.
             j["stream"]["height"] = "1080";
             j["type"] = "pose";
         },
         R"(Field "height" must be an int)"},
        {"the list before the frame's own fields", detectionFrame,
         [](Json& j) {
             // Both values are wrong, and the list is reported because it is fetched before
             // frame_id is read.
             j["frame_id"] = 1.5;
             j["result"]["objects"] = 1;
         },
         R"(Field "objects" must be a list)"},
        {"the list before schema_version", detectionFrame,
         [](Json& j) {
             j["schema_version"] = 1;
             j["result"]["objects"] = "none";
         },
         R"(Field "objects" must be a list)"},
        {"the frame's own fields before the elements", detectionFrame,
         [](Json& j) {
             // The list itself is well formed and only its first element is bad, so the missing
             // schema_version is reported first: elements are decoded last.
             j["result"]["objects"][0]["label"] = 1;
             j.erase("schema_version");
         },
         R"(Field "schema_version" must be a string)"},
        {"elements in list order", detectionFrame,
         [](Json& j) {
             // The first element fails on its confidence before the second, which is not an object
             // at all, is reached.
             j["result"]["objects"][0]["confidence"] = nullptr;
             j["result"]["objects"].push_back(7);
         },
         R"(Field "confidence" must be a number)"},
    };
    for (const Case& c : cases) {
        Json j = c.base();
        c.edit(j);
        EXPECT_EQ(outcome(j), QString::fromUtf8(c.expected)) << c.name;
    }
}

TEST(BralixInferenceFrameDto, FromJsonStringRefusesTextThatIsNotJson) {
    // Dumping and parsing again takes the text entry point through the same rules as the object
    // one.
    EXPECT_EQ(
        BralixInferenceFrameDto::fromJsonString(QString::fromStdString(detectionFrame().dump())).frameId, 12);
    try {
        // The text breaks off after a comma, so it fails as JSON before a field rule can apply.
        BralixInferenceFrameDto::fromJsonString(QStringLiteral(R"({"type": "detection", )"));
        FAIL() << "no failure";
    } catch (const FormatException& e) {
        // The wording comes from the JSON parser, so the test asks only that there is some.
        EXPECT_FALSE(e.message().isEmpty());
    }
}

// Three sets cover the score: absent, null and 0.25. The first two must both become 1.0, and the
// last must be kept.
TEST(BralixInferenceFrameMapper, CopiesEveryFieldWithDefaultsOfOptionalValues) {
    Json j = landmarksFrame();
    j["result"]["sets"].push_back(Json::parse(R"({"landmarks":[],"label":"hand","score":null})"));
    j["result"]["sets"].push_back(Json::parse(R"({"landmarks":[],"label":"eye","score":0.25})"));
    const BralixInferenceFrame lm =
        BralixInferenceFrameMapper::toEntity(BralixInferenceFrameDto::fromJson(j));
    // Detections and classifications stay at their defaults, so the comparison also proves that
    // the mapper left them empty.
    BralixInferenceFrame expected;
    expected.type = "landmarks";
    expected.schemaVersion = "1.0";
    expected.frameId = 3;
    expected.timestampUs = 7;
    expected.stream = {640, 480};
    expected.landmarkSets = {
        {"face", 1.0, {{0.5, 0.25, 0.0}, {1.0, 0.0, -0.5}}}, {"hand", 1.0, {}}, {"eye", 0.25, {}}};
    EXPECT_EQ(lm, expected);  // no "objects": no detections; no "z": 0; no or null "score": 1

    // Objects in a landmarks frame are not dropped: they become detections beside the landmark
    // sets.
    Json withObjects = landmarksFrame();
    withObjects["result"]["objects"] = detectionFrame()["result"]["objects"];
    EXPECT_EQ(BralixInferenceFrameMapper::toEntity(BralixInferenceFrameDto::fromJson(withObjects)).detections,
              (QList<BralixDetection>{{0, "person", 0.9, {0.1, 0.2, 0.3, 0.4}}}));

    const BralixInferenceFrame cls =
        BralixInferenceFrameMapper::toEntity(BralixInferenceFrameDto::fromJson(classificationFrame()));
    // This stops the test before the index below could reach into an empty list.
    ASSERT_EQ(cls.classifications.size(), 1);
    EXPECT_EQ(cls.classifications[0],
              (BralixClassificationResult{281, "tabby cat", 1.0}));  // 1 accepted as 1.0
    EXPECT_TRUE(cls.detections.isEmpty());
    EXPECT_TRUE(cls.landmarkSets.isEmpty());
}

// Detections are grouped by the pair of id and label, so the same id under two labels gives two
// counts. The result does not depend on the order of detection.
TEST(BralixInferenceFrame, ClassCountsPerClassIdAndLabelSortedByLabelThenId) {
    auto countsOf = [](const QList<std::pair<qint64, QString>>& detections) {
        BralixInferenceFrame f;
        // Confidence and box are the same for all, as the count uses only id and label.
        for (const auto& [id, label] : detections) f.detections.append({id, label, 0.5, {}});
        QStringList out;
        for (const BralixDetectionClassCount& c : f.classCounts())
            out << QStringLiteral("%1:%2=%3").arg(c.classId).arg(c.label).arg(c.count);
        return out;
    };
    // Person is detected first and more often, yet car leads, because the label decides the order.
    EXPECT_EQ(countsOf({{0, "person"}, {2, "car"}, {0, "person"}}), QStringList({"2:car=1", "0:person=2"}));
    // Labels are compared with case, and the capital P sorts before the small p.
    EXPECT_EQ(countsOf({{0, "Person"}, {0, "person"}, {0, "Person"}}),
              QStringList({"0:Person=2", "0:person=1"}));
    // The label " Apple" keeps its leading blank, which sorts before the letters. The two dog
    // entries tie on the label and are ordered by id, 1 before 5.
    EXPECT_EQ(countsOf({{5, "dog"}, {1, "dog"}, {9, " Apple"}, {3, "banana"}}),
              QStringList({"9: Apple=1", "3:banana=1", "1:dog=1", "5:dog=1"}));
    EXPECT_TRUE(countsOf({}).isEmpty());
}

}  // namespace
}  // namespace zv::test
