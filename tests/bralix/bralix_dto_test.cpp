/*
 * Checks how the Bralix setting, setting-range and profile-flag records are read from JSON and
 * written back as text. Most tests walk a table of payloads, parse each one, and compare either a
 * single field or the whole toJson text. The two ISP records are lenient: a field of the wrong
 * type falls back to a default or is left out, and just a payload that is not an object throws.
 * The profile flag is strict, so a bad value ends in a FormatException whose exact message is
 * compared.
 */
#include <gtest/gtest.h>

#include "bralix_test_support.h"
#include "core/errors/app_errors.h"
#include "zantrisdk/zn_types.h"

namespace zv::test {
namespace {

TEST(IspSettingDto, LooseIntegersAndDefaults) {
    struct Case {
        const char* json;
        int value;  // read from "value"; "id" is read by the same rule
    };
    // A JSON number loses its fraction toward zero, so 16.9 gives 16 and -16.9 gives -16. Text
    // must hold a whole integer once outer spaces are trimmed: " -17 " gives -17, but "17.5" gives
    // 0, not 17.
    const std::vector<Case> cases{
        {R"({"value":17})", 17},
        {R"({"value":"17"})", 17},
        {R"({"value":" -17 "})", -17},
        {R"({"value":16.9})", 16},
        {R"({"value":-16.9})", -16},
        {R"({"value":2147483647})", 2147483647},
        {R"({"value":-2147483648})", -2147483648},
        {R"({"value":"abc"})", 0},
        {R"({"value":"17.5"})", 0},
        {R"({})", 0},
        {R"({"value":null})", 0},
        {R"({"value":true})", 0},
        {R"({"value":[17]})", 0},
        // Outside the 32-bit range nothing is converted: no wrapped or clamped value.
        {R"({"value":1e300})", 0},
        {R"({"value":-1e300})", 0},
        {R"({"value":3e9})", 0},
        {R"({"value":3000000000})", 0},
        {R"({"value":18446744073709551615})", 0},
        {R"({"value":"3000000000"})", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IspSettingDto::fromJson(Json::parse(c.json)).value, c.value) << c.json;
        std::string asId = c.json;
        // Runs the same payload under the other key: {"value":17} becomes {"id":17}, 5 being the
        // length of "value". The check skips {}, where replace at npos would throw
        // std::out_of_range.
        if (asId.find("value") != std::string::npos) asId.replace(asId.find("value"), 5, "id");
        EXPECT_EQ(IspSettingDto::fromJson(Json::parse(asId)).id, c.value) << asId;
    }
}

TEST(IspSettingDto, FieldsOfTheWrongTypeTakeTheirDefaultsAndToJsonWritesIsAutoOnlyWhenKnown) {
    const IspSettingDto full = IspSettingDto::fromJson(
        Json::parse(R"({"is_auto":true,"value":3,"supported":true,"name":"gamma","id":10})"));
    // The keys come out in a fixed order, whatever order they were received in.
    EXPECT_EQ(text(full), R"({"id":10,"name":"gamma","supported":true,"value":3,"is_auto":true})");

    // Each bad field falls back by itself without failing the record. The text "no" is not read as
    // false: isAuto stays empty, so is_auto is missing from the output.
    const IspSettingDto loose =
        IspSettingDto::fromJson(Json::parse(R"({"name":5,"supported":"yes","is_auto":"no"})"));
    EXPECT_EQ(loose, IspSettingDto{});
    EXPECT_EQ(text(loose), R"({"id":0,"name":"","supported":false,"value":0})");
    EXPECT_FALSE(IspSettingDto::fromJson(Json::parse(R"({"is_auto":null})")).isAuto.has_value());

    // An array is rejected, while an empty object is read as all defaults.
    EXPECT_THROW(IspSettingDto::fromJson(Json::parse("[1]")), FormatException);
}

TEST(IspSettingRangeDto, SupportedUnlessSaidOtherwiseAndBoundsOnlyWhenIntegers) {
    struct Case {
        const char* json;
        const char* read;  // toJson of what was read
    };
    // Here a missing or unreadable supported counts as true, the opposite of IspSettingDto. Bounds
    // follow the loose integer rule, "5" giving 5 and 9.7 giving 9, but one that cannot be read is
    // left out instead of becoming 0, so that a range never shows a made-up limit.
    const std::vector<Case> cases{
        {R"({"name":"zoom","supported":true,"min":100,"max":800,"step":1,"default":100})",
         R"({"name":"zoom","supported":true,"min":100,"max":800,"step":1,"default":100})"},
        {R"({"default":5,"step":2,"max":10,"min":0,"name":"x"})",
         R"({"name":"x","supported":true,"min":0,"max":10,"step":2,"default":5})"},
        {R"({"name":"ehdr_mode","supported":false})", R"({"name":"ehdr_mode","supported":false})"},
        {R"({})", R"({"name":"","supported":true})"},
        {R"({"supported":"no"})", R"({"name":"","supported":true})"},
        {R"({"min":"5","max":9.7,"step":"x","default":1e300})",
         R"({"name":"","supported":true,"min":5,"max":9})"},
        {R"({"min":null,"max":3e9})", R"({"name":"","supported":true})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(IspSettingRangeDto::fromJson(Json::parse(c.json))), c.read) << c.json;
    EXPECT_THROW(IspSettingRangeDto::fromJson(Json::parse(R"("zoom")")), FormatException);
}

TEST(OspProfileFlagDto, TheThreeTextsBothWays) {
    const std::vector<std::pair<ZnOspProfileFlag, const char*>> flags{
        {ZnOspProfileFlag::disabled, "disabled"},
        {ZnOspProfileFlag::enabled, "enabled"},
        {ZnOspProfileFlag::enabledAndSave, "enabled_and_save"},
    };
    for (const auto& [flag, wire] : flags) {
        const OspProfileFlagDto fromFlag = OspProfileFlagDto::fromFlag(flag);
        EXPECT_EQ(fromFlag.flag(), wire);
        EXPECT_EQ(text(fromFlag), QString(R"({"flag":"%1"})").arg(wire));
        // Reading back the text just written closes the loop from enum to JSON to enum, so a
        // spelling changed on one side alone fails here.
        const OspProfileFlagDto read = OspProfileFlagDto::fromJson(Json::parse(text(fromFlag).toStdString()));
        EXPECT_EQ(read, fromFlag);
        EXPECT_EQ(read.toFlag(), flag);
    }
    // Other keys of a received record are ignored.
    EXPECT_EQ(OspProfileFlagDto::fromJson(Json::parse(R"({"saved":true,"flag":"enabled"})")).toFlag(),
              ZnOspProfileFlag::enabled);
}

TEST(OspProfileFlagDto, ANonTextAndAnUnknownTextAreFormatErrors) {
    struct Case {
        const char* json;
        const char* error;
    };
    // The two messages separate a payload with no text under flag from a text that matches no
    // flag. Matching is exact, so "Enabled" is refused, and an empty text counts as an unknown
    // text, not as a missing one.
    const std::vector<Case> cases{
        {R"({"flag":1})", "FormatException: Invalid OSP profile flag payload"},
        {R"({"flag":null})", "FormatException: Invalid OSP profile flag payload"},
        {R"({})", "FormatException: Invalid OSP profile flag payload"},
        {R"("enabled")", "FormatException: Invalid OSP profile flag payload"},
        {R"({"flag":"Enabled"})", "FormatException: Unsupported OSP profile flag: Enabled"},
        {R"({"flag":"on"})", "FormatException: Unsupported OSP profile flag: on"},
        {R"({"flag":""})", "FormatException: Unsupported OSP profile flag: "},
    };
    for (const Case& c : cases) {
        const auto failure = failureOf([&] { OspProfileFlagDto::fromJson(Json::parse(c.json)); });
        EXPECT_TRUE(as<FormatException>(failure)) << c.json;
        EXPECT_EQ(errorText(failure), c.error) << c.json;
    }
    // A record built directly from a text, without fromJson, must end in the same error.
    EXPECT_EQ(errorText(failureOf([] { OspProfileFlagDto("paused").toFlag(); })),
              "FormatException: Unsupported OSP profile flag: paused");
}

}  // namespace
}  // namespace zv::test
