/*
 * Pins down how driver registry answers are read and how resolution requests are written. JSON
 * text passes through the DTOs into plain records, and the tests compare those records, the
 * answers derived from them and the exact fault texts. The request tests go the other way, from an
 * environment plus a selection to the dumped body or to a refusal. Table tests push a name or the
 * input itself through SCOPED_TRACE, so a failure tells which row it came from. The tests share
 * helpers but no state, so their order does not matter.
 */
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/errors/app_errors.h"
#include "features/camera_driver/data/dto/driver_registry_dtos.h"
#include "features/camera_driver/domain/entities/driver_environment.h"
#include "features/camera_driver/domain/entities/driver_resolution_selection.h"
#include "features/camera_driver/domain/entities/online_driver_family.h"
#include "features/camera_driver/domain/exceptions/driver_registry_api_exception.h"
#include "features/camera_driver/domain/services/driver_resolution_request_builder.h"

namespace zv {
namespace {

using Json = nlohmann::ordered_json;

// Parses into an ordered JSON type, so the object keys keep the order they have in the text.
DriverCatalog catalogOf(const char* text) { return DriverCatalogDto::fromMap(Json::parse(text)).catalog; }
// Takes parsed JSON rather than text, so that the installability cases can edit an answer before
// it is read.
DriverResolution resolutionOf(const Json& map) { return DriverResolutionDto::fromMap(map).resolution; }

// The path segments are hyphenated, while the text form keeps the enumerator's own spelling:
// raspberryPi is raspberry-pi in a path and OnlineDriverFamily.raspberryPi in messages. The second
// spelling turns up again in the family mismatch text of the request tests.
TEST(DriverRegistryRecordsFamily, SegmentsLabelsAndTextForms) {
    EXPECT_EQ(onlineDriverFamilyCatalogPathSegment(OnlineDriverFamily::nvidia), "nvidia");
    EXPECT_EQ(onlineDriverFamilyResolutionPathSegment(OnlineDriverFamily::raspberryPi), "raspberry-pi");
    EXPECT_EQ(onlineDriverFamilyCatalogPathSegment(OnlineDriverFamily::raspberryPi), "raspberry-pi");
    EXPECT_EQ(onlineDriverFamilyDisplayLabel(OnlineDriverFamily::nvidia), "NVIDIA Jetson");
    EXPECT_EQ(onlineDriverFamilyDisplayLabel(OnlineDriverFamily::raspberryPi), "Raspberry Pi");
    EXPECT_EQ(onlineDriverFamilyText(OnlineDriverFamily::raspberryPi), "OnlineDriverFamily.raspberryPi");
}

// Missing keys are no error. The revision becomes an empty text instead of staying absent, and the
// family equals a default-constructed one.
TEST(DriverRegistryRecordsCatalog, EmptyObjectTakesTheDefaults) {
    const DriverCatalog c = catalogOf("{}");
    EXPECT_EQ(c.schemaVersion, "1.0");
    EXPECT_EQ(c.catalogRevision, "");
    EXPECT_EQ(c.family, DriverCatalogFamily{});
}

// Blank texts count as missing, texts are trimmed, and numbers are accepted where a text is
// expected. That is why the blank schemaVersion ends up as the default 1.0 and the number 7 as the
// text 7.
TEST(DriverRegistryRecordsCatalog, ReadsNestedListsLeniently) {
    const DriverCatalog c = catalogOf(R"({
      "schemaVersion": "  ", "catalogRevision": 7,
      "family": {"id": " nvidia ", "label": "NVIDIA Jetson", "categories": [
        {"id": "devkit", "label": "Kits", "models": [
          {"id": "orin", "label": "Orin", "supportedVersions": [" 36.3 ", "", 5, null, 6.5, true, {"v": 1}, [2]],
           "driverOptions": [
             {"driverProfileId": "a", "cameraModule": "KROA", "cameraModuleLabel": "KROA AR0144",
              "interfaceType": "mipi", "interfaceLabel": "MIPI CSI-2", "default": "true"},
             null,
             {"driverProfileId": "b", "cameraModuleLabel": "KROB AR0144", "default": true},
             "not an object"]}]},
        {"id": "broken", "models": {"not": "a list"}}]}})");
    EXPECT_EQ(c.schemaVersion, "1.0");
    EXPECT_EQ(c.catalogRevision, "7");
    EXPECT_EQ(c.family.id, "nvidia");
    // Both categories are kept: a models value of the wrong type empties that one list but does
    // not drop the category around it.
    ASSERT_EQ(c.family.categories.size(), 2u);
    EXPECT_TRUE(c.family.categories[1].models.empty());
    const DriverCatalogModel& m = c.family.categories[0].models.at(0);
    // Eight entries become four. The padded text is trimmed, the numbers and the boolean turn into
    // text, and the blank text, null, the object and the list are dropped.
    EXPECT_EQ(m.supportedVersions, (QStringList{"36.3", "5", "6.5", "true"}));
    ASSERT_EQ(m.driverOptions.size(), 2u) << "null and the text are skipped";
    EXPECT_FALSE(m.driverOptions[0].isDefault) << "only the JSON boolean counts";
    EXPECT_TRUE(m.driverOptions[1].isDefault);
    // The label joins the module label and the interface label with a dash. The second option has
    // no interface label, so its label is the module label alone, without a trailing dash.
    EXPECT_EQ(m.driverOptions[0].label(), "KROA AR0144 - MIPI CSI-2");
    EXPECT_EQ(m.driverOptions[1].label(), "KROB AR0144");
}

// A wrong-typed entry is skipped and a wrong-typed field read as empty; the reading keeps the first
// such fault, and calls the answer unusable only when nothing is left to choose.
TEST(DriverRegistryRecordsCatalog, FaultsAreSkippedAndTheFirstIsNamedWhenNothingIsLeft) {
    const struct {
        const char* answer;
        const char* firstFault;  // none: a sound structure
        // One option object is enough, even an empty one: the driverOptions list holding {} gives
        // true, while a model that has just an id gives false.
        bool offersSelection;
        // Counts the categories that survive the reading. An empty object survives, so [{}, {...}]
        // gives 2, while 7, null and the nested list [] are dropped.
        int categories;
    } cases[] = {
        {R"({})", nullptr, false, 0},
        {R"({"family": {"categories": [{"models": [{"id": "m"}]}]}})", nullptr, false, 1},
        {R"({"family": {"categories": [{"models": [{"driverOptions": [{}]}]}]}})", nullptr, true, 1},
        {R"({"family": "nvidia"})", "family is a text, not an object", false, 0},
        {R"({"family": {"categories": {"id": "x"}}})", "family.categories is an object, not a list", false,
         0},
        {R"({"family": {"categories": [7, null]}})", "family.categories[0] is a number, not an object", false,
         0},
        {R"({"family": {"categories": [{"models": "pi5"}]}})",
         "family.categories[0].models is a text, not a list", false, 1},
        {R"({"family": {"categories": [{}, {"models": [{"driverOptions": [null]}]}]}})",
         "family.categories[1].models[0].driverOptions[0] is null, not an object", false, 2},
        // The first fault in the answer's order, though a later one is deeper.
        {R"({"family": {"categories": [{"models": [true, {"driverOptions": 3}]}, []]}})",
         "family.categories[0].models[0] is a boolean, not an object", false, 1},
        // Faults beside a choice that remains: read, not unusable.
        {R"({"family": {"categories": [null, {"models": [{"driverOptions": [[], {"driverProfileId": "p"}]}]}]}})",
         "family.categories[0] is null, not an object", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const DriverCatalogReading reading = readDriverCatalog(Json::parse(c.answer));
        // The null pointer has to become nullopt here. A QString built from it would be an empty
        // text inside a filled optional, which does not equal an absent fault.
        EXPECT_EQ(reading.firstFault, c.firstFault ? std::optional<QString>(c.firstFault) : std::nullopt);
        EXPECT_EQ(reading.offersSelection(), c.offersSelection);
        // Both conditions are needed: {} offers nothing to choose, yet it has no unusable reason
        // because its structure holds no fault.
        EXPECT_EQ(reading.unusableReason(),
                  c.firstFault && !c.offersSelection ? std::optional<QString>(c.firstFault) : std::nullopt);
        EXPECT_EQ(int(reading.catalog.family.categories.size()), c.categories);
        // The plain DTO must give the same catalog as the reading that reports faults, so a caller
        // that takes one or the other sees the same choices.
        EXPECT_EQ(DriverCatalogDto::fromMap(Json::parse(c.answer)).catalog, reading.catalog);
    }
}

// One field of a resolution answer as read from the given JSON.
struct ReadingCase {
    const char* name;
    const char* answer;
    // Holds its own expectations because the cases look at different fields. A failing ASSERT
    // returns from this function alone, so the loop still goes on to the next case.
    std::function<void(const DriverResolution&)> check;
};

// Wrong types never throw in these cases: the field reads as absent, empty or false. Flags that
// default to false need a real boolean true, so the text "true" leaves supported off.
TEST(DriverRegistryRecordsResolution, ReadsEveryFieldLeniently) {
    // A driver package exists as soon as it has a non-blank url or sha256; an id alone does not
    // keep it. Its size may be a whole number written as text, so "2048" gives 2048, but "2048 B"
    // and 20.5 leave the size absent while the package itself stays.
    const ReadingCase cases[] = {
        {"missing level", R"({"supported": true})",
         [](const DriverResolution& r) {
             // The record keeps the level as text and supportLevelType() derives the enum from it.
             // That lookup is case-sensitive: "SUPPORTED" in the next level case is unknown.
             EXPECT_EQ(r.supportLevel, "unknown");
             EXPECT_EQ(r.supportLevelType(), DriverSupportLevel::unknown);
         }},
        {"supported only for boolean true", R"({"supported": "true"})",
         [](const DriverResolution& r) { EXPECT_FALSE(r.supported); }},
        {"unknown level text", R"({"supportLevel": "SUPPORTED"})",
         [](const DriverResolution& r) { EXPECT_EQ(r.supportLevelType(), DriverSupportLevel::unknown); }},
        {"blank optional texts", R"({"message": "  ", "catalogRevision": " r1 "})",
         [](const DriverResolution& r) {
             // A blank message becomes absent, not an empty text, so callers can test for its
             // presence alone.
             EXPECT_FALSE(r.message);
             EXPECT_EQ(r.catalogRevision, "r1");
         }},
        {"maps kept in order, non-objects empty", R"({"resolvedEnvironment": {"z": 1, "a": [true]},
           "resolvedSelection": [1]})",
         [](const DriverResolution& r) {
             // z comes before a as in the answer; a map that sorts its keys would print a first
             // and fail here.
             EXPECT_EQ(r.resolvedEnvironment.compactText(), R"({"z":1,"a":[true]})");
             EXPECT_TRUE(r.resolvedSelection.isEmpty());
         }},
        {"release id falls back to id", R"({"release": {"id": "rel-1", "version": 2}})",
         [](const DriverResolution& r) {
             // Stops this check before the dereferences below if the release was not read.
             ASSERT_TRUE(r.release);
             EXPECT_EQ(r.release->releaseId, "rel-1");
             EXPECT_EQ(r.release->version, "2");
             EXPECT_FALSE(r.release->family);
         }},
        {"releaseId wins over id", R"({"release": {"id": "x", "releaseId": "y"}})",
         [](const DriverResolution& r) { EXPECT_EQ(r.release->releaseId, "y"); }},
        {"no artifacts object", R"({"artifacts": "none"})",
         [](const DriverResolution& r) { EXPECT_EQ(r.artifacts, DriverArtifacts{}); }},
        {"package without url and digest is none",
         R"({"artifacts": {"driverPackage": {"url": "", "sha256": " ", "id": "p"}}})",
         [](const DriverResolution& r) { EXPECT_FALSE(r.artifacts.driverPackage); }},
        {"size as digit text", R"({"artifacts": {"driverPackage": {"url": "u", "sizeBytes": "2048"}}})",
         [](const DriverResolution& r) { EXPECT_EQ(r.artifacts.driverPackage->sizeBytes, 2048); }},
        {"size with a unit", R"({"artifacts": {"driverPackage": {"sha256": "ab", "sizeBytes": "2048 B"}}})",
         [](const DriverResolution& r) { EXPECT_FALSE(r.artifacts.driverPackage->sizeBytes); }},
        {"size as a fraction", R"({"artifacts": {"driverPackage": {"sha256": "ab", "sizeBytes": 20.5}}})",
         [](const DriverResolution& r) { EXPECT_FALSE(r.artifacts.driverPackage->sizeBytes); }},
        {"fixed args: string, argument, flag wins, visible false only for false",
         R"({"installer": {"fixedArgs": [" --quiet ", {"argument": "--a", "value": " 1 "},
             {"flag": "--f", "argument": "--x", "visible": "false"}, {"flag": "--h", "visible": false}, 3]}})",
         [](const DriverResolution& r) {
             ASSERT_TRUE(r.installer);
             const auto& a = r.installer->fixedArgs;
             // Five entries give four arguments, since the number 3 is neither a text nor an
             // object.
             ASSERT_EQ(a.size(), 4u);
             // A bare text is shorthand for a visible flag without a value, and it is trimmed like
             // any other text.
             EXPECT_EQ(a[0], (DriverInstallerFixedArg{"--quiet", std::nullopt, true}));
             EXPECT_EQ(a[1], (DriverInstallerFixedArg{"--a", QStringLiteral("1"), true}));
             // argument is a fallback for flag, so --f is taken and --x is ignored. The text
             // "false" does not hide the entry; the next one, with a real false, is hidden.
             EXPECT_EQ(a[2], (DriverInstallerFixedArg{"--f", std::nullopt, true}));
             EXPECT_EQ(a[3], (DriverInstallerFixedArg{"--h", std::nullopt, false}));
         }},
        {"option flag from argument, value from value; wrong-typed entries skipped",
         R"({"installer": {"options": [{"id": "adapter", "argument": "--adapter", "selectedValueId": "rpi22",
             "values": [{"id": "rpi15", "value": "15"}, {"id": "rpi22", "argValue": "22", "value": "x"}]},
             null, {"id": "o", "flag": "--o", "argument": "--p", "visible": false, "values": [7, {"id": "v"}]},
             "--not-an-option"]}})",
         [](const DriverResolution& r) {
             const auto& o = r.installer->options;
             // Four entries give two options. Unlike in fixedArgs, a bare text is no shorthand
             // here and is dropped along with null.
             ASSERT_EQ(o.size(), 2u);
             EXPECT_EQ(o[0].flag, "--adapter");
             EXPECT_EQ(o[0].selectedValueId, "rpi22");
             EXPECT_TRUE(o[0].visible);
             // argValue falls back to value: rpi15 has just value, hence 15, while rpi22 has both
             // and its argValue 22 wins over x.
             EXPECT_EQ(o[0].values[0].argValue, "15");
             EXPECT_EQ(o[0].values[1].argValue, "22");
             EXPECT_EQ(o[1].flag, "--o");
             EXPECT_FALSE(o[1].visible);
             ASSERT_EQ(o[1].values.size(), 1u) << "entries that are not objects are skipped";
             EXPECT_EQ(o[1].values[0].id, "v");
         }},
    };
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(resolutionOf(Json::parse(c.answer)));
    }
}

// Two failures are kept apart: well-formed JSON of another type throws DriverRegistryApiException,
// while a body that cannot be parsed throws FormatException.
TEST(DriverRegistryRecordsAnswer, OnlyAJsonObjectIsAnAnswer) {
    EXPECT_NO_THROW(driverRegistryAnswerObject("{}"));
    for (const char* body : {"null", "[]", "\"text\"", "5"}) {
        SCOPED_TRACE(body);
        try {
            driverRegistryAnswerObject(body);
            // Records the failure without leaving the loop, so the remaining bodies are still
            // tried. An exception of another type is not caught here and fails the test.
            ADD_FAILURE() << "accepted";
        } catch (const DriverRegistryApiException& e) {
            EXPECT_EQ(e.toText(), "Driver registry API response was not a JSON object.");
        }
    }
    EXPECT_THROW(driverRegistryAnswerObject("<html>"), FormatException);
    EXPECT_THROW(driverRegistryAnswerObject(""), FormatException);
    // A hundred nested lists are well-formed JSON and still give FormatException instead of the
    // "not a JSON object" message, so the depth is refused before the type of the answer is looked
    // at.
    EXPECT_THROW(driverRegistryAnswerObject(QByteArray(100, '[') + QByteArray(100, ']')), FormatException);
}

// An installable resolution; each case changes one thing.
Json installable() {
    // requiresReplacementScript is left out on purpose of the base answer: the unchanged case then
    // also shows that its absence does not block installing.
    return Json::parse(R"({"supported": true, "supportLevel": "supported",
      "artifacts": {"driverPackage": {"url": "https://h/p.tar.gz", "sha256": "ab"}},
      "installer": {"runner": "bash_pkexec", "scriptSource": "package", "packageScriptPath": "install.sh"}})");
}

// Starting from an answer that can be installed, each refused row alters one piece, so the refusal
// is due to that piece alone.
TEST(DriverRegistryRecordsInstallability, CanInstallOnlyWithEveryPiece) {
    struct Case {
        const char* name;
        // Edits the JSON and not the finished record, so the change goes through the same lenient
        // reading. That is why requiresReplacementScript as the text "true" does not block, while
        // a url of one space counts as missing.
        std::function<void(Json&)> change;
        bool canInstall;
    };
    // The supported flag and the level must both allow it. Erasing the level leaves supported
    // true, but the level then reads as unknown and blocks. metadata_outdated is the one level
    // besides supported that passes here.
    const Case cases[] = {
        {"as is", [](Json&) {}, true},
        {"metadata outdated", [](Json& j) { j["supportLevel"] = "metadata_outdated"; }, true},
        {"replacement script required", [](Json& j) { j["installer"]["requiresReplacementScript"] = true; },
         false},
        {"replacement script as text", [](Json& j) { j["installer"]["requiresReplacementScript"] = "true"; },
         true},
        {"not supported", [](Json& j) { j["supported"] = false; }, false},
        {"level missing", [](Json& j) { j.erase("supportLevel"); }, false},
        {"selection required", [](Json& j) { j["supportLevel"] = "selection_required"; }, false},
        {"release unavailable", [](Json& j) { j["supportLevel"] = "release_unavailable"; }, false},
        {"unsupported", [](Json& j) { j["supportLevel"] = "unsupported"; }, false},
        {"no digest", [](Json& j) { j["artifacts"]["driverPackage"].erase("sha256"); }, false},
        {"no url", [](Json& j) { j["artifacts"]["driverPackage"]["url"] = " "; }, false},
        {"no installer", [](Json& j) { j.erase("installer"); }, false},
        {"other runner", [](Json& j) { j["installer"]["runner"] = "bash"; }, false},
        {"other script source", [](Json& j) { j["installer"]["scriptSource"] = "registry"; }, false},
        {"blank script path", [](Json& j) { j["installer"]["packageScriptPath"] = "  "; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh answer for each row keeps one change from leaking into the next.
        Json j = installable();
        c.change(j);
        EXPECT_EQ(resolutionOf(j).canInstall(), c.canInstall);
    }
}

DriverEnvironment environment(OnlineDriverFamily family) {
    DriverEnvironment e;
    e.family = family;
    // kernel stands before architecture, which is not alphabetical, so any sorting on the way to
    // the body would show up in the dumped text.
    e.rawEnvironment = {{"kernel", "6.1"}, {"architecture", "aarch64"}};
    // Covers a boolean, a text and an empty value; the empty one must be written as null and not
    // left out.
    e.installedDriverSignals = {{"moduleLoaded", true}, {"overlay", QStringLiteral("zv-kroa")}, {"dtb", {}}};
    return e;
}

// Compares dumped text instead of parsed JSON, because the key order and the explicit nulls are
// part of what is checked.
TEST(DriverRegistryRecordsRequest, WritesBothBodiesInTheirKeyOrderWithNulls) {
    const DriverResolutionRequestBuilder builder;
    // The family is not set: a default selection is for NVIDIA, otherwise the builder would refuse
    // it for this environment.
    DriverResolutionSelection nvidia;
    nvidia.categoryId = QStringLiteral("devkit");
    nvidia.platformModelId = QStringLiteral("orin");
    nvidia.driverProfileId = QStringLiteral("kroa");
    // The architecture is copied from the raw environment to the top level and also stays in its
    // place there. The unset interfaceType and cameraModule are written as null.
    EXPECT_EQ(
        builder.build(environment(OnlineDriverFamily::nvidia), nvidia).dump(),
        R"({"schemaVersion":"1.0","categoryId":"devkit","platformModelId":"orin","architecture":"aarch64",)"
        R"("selection":{"driverProfileId":"kroa","interfaceType":null,"cameraModule":null},)"
        R"("rawEnvironment":{"kernel":"6.1","architecture":"aarch64"},)"
        R"("installedDriverSignals":{"moduleLoaded":true,"overlay":"zv-kroa","dtb":null}})");

    DriverEnvironment bare = environment(OnlineDriverFamily::nvidia);
    bare.rawEnvironment = {};
    // Without an architecture entry the key is still written, as an empty text and not as null.
    EXPECT_EQ(builder.build(bare, nvidia)["architecture"], "");

    DriverResolutionSelection pi;
    pi.family = OnlineDriverFamily::raspberryPi;
    pi.cameraModule = QStringLiteral("KROA");
    pi.adapter = QStringLiteral("rpi22");
    // Set to show that the Raspberry Pi body leaves it out. That body has no category, model or
    // top-level architecture, and its selection carries the adapter as an extra key.
    pi.categoryId = QStringLiteral("ignored");
    EXPECT_EQ(
        builder.build(environment(OnlineDriverFamily::raspberryPi), pi).dump(),
        R"({"schemaVersion":"1.0","selection":{"driverProfileId":null,"interfaceType":null,)"
        R"("cameraModule":"KROA","adapter":"rpi22"},"rawEnvironment":{"kernel":"6.1","architecture":"aarch64"},)"
        R"("installedDriverSignals":{"moduleLoaded":true,"overlay":"zv-kroa","dtb":null}})");
}

TEST(DriverRegistryRecordsRequest, RefusesSelectionsThatCannotBeResolved) {
    const DriverResolutionRequestBuilder builder;
    DriverResolutionSelection pi;
    pi.family = OnlineDriverFamily::raspberryPi;
    pi.adapter = QStringLiteral("rpi15");
    // Copied from pi, which has no cameraModule either, so this selection lacks both pieces named
    // in the message.
    DriverResolutionSelection piWithoutAdapter = pi;
    piWithoutAdapter.adapter.reset();
    DriverResolutionSelection nvidia;
    nvidia.categoryId = QStringLiteral("c");
    // Has a model but no category, the reverse of the selection above; either gap alone must be
    // refused.
    DriverResolutionSelection nvidiaWithoutCategory;
    nvidiaWithoutCategory.platformModelId = QStringLiteral("m");
    struct Case {
        OnlineDriverFamily environment;
        DriverResolutionSelection selection;
        const char* text;
    };
    // The first row also lacks a cameraModule, yet the family mismatch is what gets reported, so
    // the families are compared before the required pieces.
    const Case cases[] = {
        {OnlineDriverFamily::nvidia, pi,
         "Invalid argument(s): Selection family OnlineDriverFamily.raspberryPi does not match environment "
         "family OnlineDriverFamily.nvidia."},
        {OnlineDriverFamily::raspberryPi, piWithoutAdapter,
         "Invalid argument(s): Raspberry Pi resolution requires cameraModule and adapter."},
        {OnlineDriverFamily::nvidia, nvidia,
         "Invalid argument(s): NVIDIA resolution requires categoryId and platformModelId."},
        {OnlineDriverFamily::nvidia, nvidiaWithoutCategory,
         "Invalid argument(s): NVIDIA resolution requires categoryId and platformModelId."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            builder.build(environment(c.environment), c.selection);
            ADD_FAILURE() << "built";
        } catch (const ArgumentError& e) {
            // toText() includes the "Invalid argument(s): " prefix, so the whole message is
            // compared.
            EXPECT_EQ(e.toText(), c.text);
        }
    }
}

}  // namespace
}  // namespace zv
