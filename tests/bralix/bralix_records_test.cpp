/*
 * Pins the value semantics, JSON reading and writing, list order and exception texts of the Bralix
 * records, with no camera or network involved. One field bundle with a live stream feeds the
 * entity tests; two JSON texts, parsed anew for each use, feed the reading tests, which alter a
 * key or two and hand the object to fromJson. Failures are caught as exception pointers and
 * narrowed to a type. Written JSON is compared as exact text, which makes the order of the keys
 * part of what is checked.
 */
#include <algorithm>
#include <typeinfo>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "bralix_test_support.h"
#include "core/errors/app_errors.h"
#include "features/bralix/data/mappers/bralix_model_record_mapper.h"
#include "features/bralix/data/models/bralix_model.h"
#include "features/bralix/data/models/bralix_model_record_dto.h"
#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/bralix/domain/exceptions/bralix_exceptions.h"

namespace zv::test {
namespace {

// Format, codec and status are filled in and the flags are true, so a copy that falls back to
// defaults for something it was not given no longer equals the original.
BralixEntityFields streamingCamera() {
    return {.ip = "10.0.0.5",
            .deviceName = "cam",
            .mac = "02:00:0a:00:00:05",
            .initialized = true,
            .port = 8080,
            .isConnected = true,
            .isStreaming = true,
            .selectedStreamFormat = BralixStreamFormat{"NV12", 1920, 1080, 30},
            .selectedCodec = BralixCodec{"h264", "H.264", true},
            .streamStatus = BralixStreamStatus{.running = true, .width = 1920, .codec = "h264"}};
}

TEST(BralixEntityTest, NameTypeAndCapabilities) {
    const BralixEntity camera(streamingCamera());
    EXPECT_EQ(camera.displayName(), "cam (10.0.0.5)");
    EXPECT_EQ(camera.cameraType(), CameraType::bralix);
    EXPECT_EQ(camera.capabilities(), (BralixCapabilities{true, false, true, true}));
    EXPECT_EQ(camera.capabilities().toPropertyCapabilities(), (CameraPropertyCapabilities{false, false}));
    // Whatever the flags hold, a network camera has neither UVC nor eHDR.
    EXPECT_EQ((BralixCapabilities{true, true, true, true}).toPropertyCapabilities(),
              (CameraPropertyCapabilities{false, false}));
    EXPECT_EQ((BralixStreamFormat{"NV12", 1920, 1080, 30}).resolutionString(), "1920 x 1080");
}

TEST(BralixEntityTest, CopyKeepsWhatIsNotGiven) {
    const BralixEntity camera(streamingCamera());
    // False has to count as a given value here. Were copyWith to take false for "not given",
    // stopped would still be streaming.
    const BralixEntity stopped = camera.copyWith({.isStreaming = false});
    EXPECT_FALSE(stopped.isStreaming());
    EXPECT_EQ(stopped.selectedStreamFormat(), camera.selectedStreamFormat());
    EXPECT_EQ(stopped.selectedCodec(), camera.selectedCodec());
    EXPECT_EQ(stopped.streamStatus(), camera.streamStatus());
    EXPECT_EQ(stopped.copyWith({.isStreaming = true}), camera);
    EXPECT_NE(stopped, camera);

    // An empty status is a given value as well: it replaces the old status, while ip, mac and
    // port, which are not named, stay.
    const BralixEntity renamed = camera.copyWith({.deviceName = "lab", .streamStatus = BralixStreamStatus{}});
    EXPECT_EQ(renamed.displayName(), "lab (10.0.0.5)");
    EXPECT_EQ(renamed.streamStatus(), BralixStreamStatus{});
    EXPECT_EQ(renamed.ip(), camera.ip());
    EXPECT_EQ(renamed.mac(), camera.mac());
    EXPECT_EQ(renamed.port(), camera.port());
}

TEST(BralixEntityTest, ModelKeepsItsKindAndConvertsToAPlainEntity) {
    const BralixModel model(streamingCamera());
    const BralixModel copy = model.copyWith({.isConnected = false});
    EXPECT_EQ(typeid(copy), typeid(BralixModel));
    EXPECT_FALSE(copy.isConnected());
    EXPECT_EQ(copy.selectedCodec(), model.selectedCodec());

    const BralixEntity entity = model.toEntity();
    EXPECT_EQ(typeid(entity), typeid(BralixEntity));
    EXPECT_EQ(entity, BralixEntity(streamingCamera()));
    // The same fields in another class are another record.
    EXPECT_FALSE(static_cast<const BralixEntity&>(model) == entity);
    EXPECT_TRUE(entity.equalsIdentity(BralixEntity(streamingCamera())));
    EXPECT_FALSE(entity.equalsIdentity(model));
}

// The keys stand in the order in which toJson writes them and there are no spaces, because the
// round trip below compares the text character by character.
const char* kReply =
    R"({"ip":"192.168.1.20","device_name":"Lab","mac":"02:aa","initialized":true,"port":8080})";

TEST(BralixModelJsonTest, ReadsAndWritesAReplyObject) {
    const BralixModel m = BralixModel::fromJson(Json::parse(kReply));
    EXPECT_EQ(
        m.fields(),
        (BralixEntityFields{
            .ip = "192.168.1.20", .deviceName = "Lab", .mac = "02:aa", .initialized = true, .port = 8080}));
    EXPECT_EQ(m.toJson().dump(), kReply);
}

TEST(BralixModelJsonTest, RefusesMissingMistypedAndUnsafeValues) {
    struct Case {
        const char* key;
        Json value;  // null with erase: the key is missing
        bool erase = false;
    };
    // One bad value per case, so a refusal can be traced to its key. Ports 0 and 65536 are out of
    // range, and 8080.0 is refused as a floating-point number although its value is whole. The ip
    // must be four plain decimal parts, so the leading zero in 010 fails as surely as the host
    // name does.
    const std::vector<Case> cases{
        {"ip", {}, true},
        {"device_name", {}, true},
        {"mac", 12},
        {"initialized", "true"},
        {"port", {}, true},
        {"port", "8080"},
        {"port", 8080.0},
        {"port", 0},
        {"port", 65536},
        {"port", 4294968296},  // 2^32 + 1000 must not wrap to 1000
        {"ip", "10.0.0"},
        {"ip", "10.0.0.256"},
        {"ip", "010.0.0.1"},
        {"ip", "10.0.0.1:80"},
        {"ip", "camera.example.com"},
        {"ip", "::1"},
        {"ip", " 10.0.0.1"},
    };
    for (const Case& c : cases) {
        Json j = Json::parse(kReply);
        if (c.erase) {
            j.erase(c.key);
        } else {
            j[c.key] = c.value;
        }
        const auto failure = failureOf([&] { BralixModel::fromJson(j); });
        EXPECT_TRUE(as<FormatException>(failure)) << j.dump();
    }
    // A reply that is no object at all must also end in a FormatException and not in one of
    // nlohmann's own exception types, which callers of fromJson would have to catch separately.
    EXPECT_TRUE(as<FormatException>(failureOf([] { BralixModel::fromJson(Json::array()); })));
    EXPECT_TRUE(isDottedIpv4("0.0.0.0"));
    EXPECT_TRUE(isDottedIpv4("255.255.255.255"));
}

Json modelJson() {
    return Json::parse(
        R"({"id":"m1","name":"Detector","type":"detection","source":"demo","status":"ready","support_level":"full",)"
        R"("can_load":true,"loaded":false,"adapter":"ssd","pipeline_supported":true,"metadata_supported":false,)"
        R"("metadata_type":null,"validation_errors":null})");
}

TEST(BralixModelRecordTest, ReadsTheWireRecord) {
    const BralixModelRecordDto dto = BralixModelRecordDto::fromJson(modelJson());
    const BralixModelRecord r = BralixModelRecordMapper::toEntity(dto);
    EXPECT_EQ(r, (BralixModelRecord{.id = "m1",
                                    .name = "Detector",
                                    .type = "detection",
                                    .source = BralixModelSource::demo,
                                    .status = "ready",
                                    .supportLevel = "full",
                                    .canLoad = true,
                                    .loaded = false,
                                    .adapter = "ssd",
                                    .pipelineSupported = true,
                                    .metadataSupported = false,
                                    .metadataType = std::nullopt,
                                    .validationErrors = {}}));
    // The null validation_errors of the input is written as an empty list, while the null
    // metadata_type stays null.
    EXPECT_EQ(
        dto.toJson().dump(),
        R"({"id":"m1","name":"Detector","type":"detection","source":"demo","status":"ready",)"
        R"("support_level":"full","can_load":true,"loaded":false,"adapter":"ssd","pipeline_supported":true,)"
        R"("metadata_supported":false,"metadata_type":null,"validation_errors":[]})");
    // The argument is the new loaded flag. Setting it to true and back to false must give an equal
    // record, so nothing else that equality compares may change on the way.
    EXPECT_TRUE(r.copyWith(true).loaded);
    EXPECT_EQ(r.copyWith(true).copyWith(false), r);

    Json j = modelJson();
    j.erase("adapter");
    j.erase("validation_errors");
    const BralixModelRecordDto bare = BralixModelRecordDto::fromJson(j);
    // A missing adapter reads as unset and a missing error list as empty, so these two keys may be
    // left out without a failure.
    EXPECT_FALSE(bare.adapter);
    EXPECT_TRUE(bare.validationErrors.isEmpty());
}

TEST(BralixModelRecordTest, FirstFailingKeyNamesItsType) {
    struct Case {
        const char* key;
        Json value;
        bool erase;
        const char* message;
    };
    // Optional keys are still typed: adapter may be absent and metadata_type may be null, but a 5
    // or a false in them is refused. For a required text, null and a missing key give the same
    // kind of message, as source and id show.
    const std::vector<Case> cases{
        {"id", {}, true, R"(Field "id" must be a string)"},
        {"name", 7, false, R"(Field "name" must be a string)"},
        {"source", nullptr, false, R"(Field "source" must be a string)"},
        {"can_load", "true", false, R"(Field "can_load" must be a bool)"},
        {"loaded", {}, true, R"(Field "loaded" must be a bool)"},
        {"adapter", 5, false, R"(Field "adapter" must be a string)"},
        {"metadata_type", false, false, R"(Field "metadata_type" must be a string)"},
        {"validation_errors", Json::object(), false, R"(Field "validation_errors" must be a list)"},
        {"validation_errors", "bad", false, R"(Field "validation_errors" must be a list)"},
    };
    for (const Case& c : cases) {
        Json j = modelJson();
        if (c.erase) {
            j.erase(c.key);
        } else {
            j[c.key] = c.value;
        }
        const auto failure = as<FormatException>(failureOf([&] { BralixModelRecordDto::fromJson(j); }));
        ASSERT_TRUE(failure) << c.key;
        EXPECT_EQ(failure->message(), c.message);
    }
    // Keys are read in wire order: the earlier key is the one reported.
    Json j = modelJson();
    j["name"] = 1;
    j["can_load"] = "true";
    EXPECT_EQ(as<FormatException>(failureOf([&] { BralixModelRecordDto::fromJson(j); }))->message(),
              R"(Field "name" must be a string)");
}

TEST(BralixModelRecordTest, ValidationErrorTextsAndSources) {
    Json j = modelJson();
    // Five forms of entry: code and message are joined as "E1: bad", a lone message is used by
    // itself, a plain text loses its quotes, and the number and the object with a code but no
    // message fall back to their JSON text.
    j["validation_errors"] =
        Json::parse(R"([{"code":"E1","message":"bad"},{"message":"only"},42,"plain",{"code":"E2"}])");
    EXPECT_EQ(BralixModelRecordDto::fromJson(j).validationErrors,
              (QStringList{"E1: bad", "only", "42", "plain", R"({"code":"E2"})"}));

    // Blanks around the text and its case are ignored, but the whole word must match: " Uploaded "
    // is uploaded, "uploaded-1" is not. Unknown or empty text gives other and no failure.
    const std::vector<std::pair<QString, BralixModelSource>> sources{
        {" Uploaded ", BralixModelSource::uploaded},
        {"DEMO", BralixModelSource::demo},
        {"factory", BralixModelSource::other},
        {"", BralixModelSource::other},
        {"uploaded-1", BralixModelSource::other}};
    for (const auto& [text, source] : sources) {
        EXPECT_EQ(BralixModelRecordMapper::sourceOf(text), source) << text.toStdString();
    }
}

TEST(BralixModelRecordTest, UiOrderIsSourceThenNameThenId) {
    auto record = [](QString id, QString name, BralixModelSource source) {
        return BralixModelRecord{.id = id, .name = name, .source = source};
    };
    // Demo comes first, so z leads. Among the uploaded ones "Alpha" and " alpha" tie once case and
    // the blank are ignored, so the ids decide and a precedes x2; beta follows. The record named
    // aaa is last because source outranks name.
    QList<BralixModelRecord> list{
        record("b", "beta", BralixModelSource::uploaded), record("a", "Alpha", BralixModelSource::uploaded),
        record("z", "zeta", BralixModelSource::demo), record("x2", " alpha", BralixModelSource::uploaded),
        record("o", "aaa", BralixModelSource::other)};
    // std::sort may reorder ties, so a before x2 has to come from the id comparison and cannot
    // come from their places in the list.
    std::sort(list.begin(), list.end(),
              [](const auto& a, const auto& b) { return BralixModelRecordOrdering::compareForUi(a, b) < 0; });
    QStringList ids;
    for (const auto& r : list) ids << r.id;
    EXPECT_EQ(ids, (QStringList{"z", "a", "x2", "b", "o"}));
    EXPECT_EQ(BralixModelRecordOrdering::compareForUi(list[0], list[0]), 0);
}

TEST(BralixExceptionTest, TextIsTheMessageAndTheCauseIsKept) {
    const auto cause = failureOf([] { throw FormatException("broken"); });
    const BralixStreamException e("Failed to get Bralix codecs", cause);
    EXPECT_EQ(e.toText(), "Failed to get Bralix codecs");
    EXPECT_EQ(errorText(e), "Failed to get Bralix codecs");
    EXPECT_EQ(e.causeText(), "FormatException: broken");
    const BralixValidationException v("No formats available");
    EXPECT_FALSE(v.cause());
    EXPECT_FALSE(v.causeText());
    // A handler for BralixException has to catch the validation failures too, so the match must
    // work through the base class.
    EXPECT_TRUE(as<BralixException>(failureOf([] { throw BralixValidationException("x"); })));
}

}  // namespace
}  // namespace zv::test
