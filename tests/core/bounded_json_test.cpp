/*
 * Checks that readBoundedJson decodes text within its size and depth limits and turns everything
 * else into a FormatException whose text names the broken limit. Two helpers supply the material:
 * one builds deeply nested arrays, the other turns a refusal into text that can be compared. The
 * nesting scan is also tested alone, because brackets inside strings must not count.
 */
#include "core/utils/bounded_json.h"

#include <QByteArray>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/errors/app_errors.h"

using namespace zv;

namespace {

// The depth is also the number of brackets on each side: nested(2, "a", "b") gives a[[]]b.
QByteArray nested(int depth, const QByteArray& prefix = "", const QByteArray& suffix = "") {
    return prefix + QByteArray(depth, '[') + QByteArray(depth, ']') + suffix;
}

// Gives nullopt when the text is accepted. Only FormatException is caught, so any other exception
// type escapes and fails the test.
std::optional<QString> refusal(const QByteArray& text, JsonReadLimits limits = {},
                               const QString& what = QStringLiteral("answer")) {
    try {
        readBoundedJson(text, limits, what);
    } catch (const FormatException& e) {
        return e.toText();
    }
    return std::nullopt;
}

}  // namespace

TEST(BoundedJson, DecodesWithinTheLimitsAndKeepsKeyOrderAndNumbers) {
    // The key b comes before a, so a sorting object type would fail here; 12 and 12.0 must also
    // stay distinct.
    const auto value = readBoundedJson(R"({"b":12,"a":[12.0,"x\"]"],"c":{"d":null}})");
    EXPECT_EQ(value.dump(), R"({"b":12,"a":[12.0,"x\"]"],"c":{"d":null}})");
    EXPECT_EQ(readBoundedJson(nested(64)).dump().size(), 128u) << "64 levels are allowed";
    EXPECT_EQ(readBoundedJson("7").dump(), "7");
}

TEST(BoundedJson, RefusesWhatPassesALimitWithTheLimitNamed) {
    struct Case {
        const char* name;
        QByteArray text;
        JsonReadLimits limits;
        QString expected;
    };
    // The first text is about 400 KB, below its limit of 1,048,576 bytes, so depth alone refuses
    // it. The last is 101 bytes with its spaces, one over the limit, though its value is a single
    // digit.
    const std::vector<Case> cases{
        // The hostile camera answer: 200,000 levels in about 400 KB.
        {"200,000 levels",
         nested(200000, R"({"models":)", "}"),
         {.maxBytes = 1 << 20},
         "FormatException: answer nested too deeply: more than 64 levels"},
        {"65 levels", nested(65), {}, "FormatException: answer nested too deeply: more than 64 levels"},
        {"objects count too",
         QByteArray(R"({"a":{"a":{"a":1}}})"),
         {.maxDepth = 2},
         "FormatException: answer nested too deeply: more than 2 levels"},
        {"too large",
         QByteArray(100, ' ') + "1",
         {.maxBytes = 100},
         "FormatException: answer larger than 100 bytes"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusal(c.text, c.limits), c.expected) << c.name;
    }
    EXPECT_EQ(refusal(nested(3), {.maxDepth = 2}, "OSP profile config"),
              "FormatException: OSP profile config nested too deeply: more than 2 levels");
}

TEST(BoundedJson, MalformedTextIsAFormatException) {
    // The last text is cut to its 40,000 opening brackets, so it is both too deep and unclosed;
    // only the exception type is checked, not which fault is reported.
    for (const QByteArray& text : {QByteArray(""), QByteArray("{"), QByteArray("[1,]"), QByteArray("nul"),
                                   QByteArray("{\"a\":1}x"), nested(40000).left(40000)}) {
        const auto failure = refusal(text);
        ASSERT_TRUE(failure.has_value()) << text.left(40).toStdString();
        EXPECT_TRUE(failure->startsWith("FormatException: ")) << failure->toStdString();
    }
}

TEST(BoundedJson, NestingScanSkipsStrings) {
    EXPECT_FALSE(jsonNestingExceeds(R"({"a":"[[[[{{{{","b":[1]})", 2));
    EXPECT_TRUE(jsonNestingExceeds(R"({"a":[[1]]})", 2));
    // The escaped quote does not end the string. A scan that stopped there would count the three
    // brackets after it and reach level 4.
    EXPECT_FALSE(jsonNestingExceeds(R"({"a":"\"[[[","b":[]})", 2));
    EXPECT_TRUE(jsonNestingExceeds(nested(200000), 64));
}
