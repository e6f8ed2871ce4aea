/*
 * Tests the Clipwright bridge without a plug-in: FakeChannel stands in for the method channel, so
 * a test chooses the answer and then looks at both the parsed result and the arguments that were
 * sent. Calls run from the Clipwright facade, or straight from MethodChannelClipwright, through
 * the invoker into the fake and back. The tables fix how answers are read: a malformed code
 * becomes a general error, and unusable extras are dropped without changing the code. The platform
 * instance is process-wide, so the test that sets it also clears it.
 */
#include <chrono>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "clipwright/clipwright.h"
#include "support/test_support.h"

using namespace zv;
using namespace std::chrono_literals;

namespace {

// Answers every channel call with one prepared value (or error) and records what was sent.
struct FakeChannel {
    // Read when a call runs, so a test can change it between calls on the same platform object.
    EncodableValue answer;
    // When set, it takes precedence over the answer and stays in force for later calls.
    std::optional<PlatformException> error;
    std::vector<std::pair<QString, EncodableValue>> calls;

    // The callback keeps a pointer to this object, so the FakeChannel must outlive the platform
    // that holds the callback. The tests ensure this by declaring the channel first.
    MethodChannelClipwright::Invoke invoker() {
        return [this](QString method, EncodableValue arguments) -> QCoro::Task<EncodableValue> {
            // Recorded before the error is thrown, so a failing call is still counted.
            calls.emplace_back(method, arguments);
            // Thrown inside the coroutine, the exception is kept in the task and reaches the test
            // when the task is awaited.
            if (error) throw *error;
            co_return answer;
        };
    }
};

EncodableMap mapOf(std::initializer_list<std::pair<const char*, EncodableValue>> entries) {
    EncodableMap map;
    // If a key is repeated, the last value wins.
    for (const auto& [key, value] : entries) map.insert_or_assign(key, value);
    return map;
}

}  // namespace

TEST(ClipwrightErrorTest, CodesMessagesAndDebugTexts) {
    struct Row {
        std::int64_t code;
        ClipwrightError error;
        const char* message;
        const char* debug;
    };
    // Each row is checked in both directions, code to error and error to code, so the two mappings
    // cannot drift apart unnoticed.
    const std::vector<Row> rows{
        {0, ClipwrightError::success, "Success", "ClipwrightError.success"},
        {-1, ClipwrightError::alreadyRecording, "Already recording", "ClipwrightError.alreadyRecording"},
        {-2, ClipwrightError::notRecording, "Not recording", "ClipwrightError.notRecording"},
        {-3, ClipwrightError::generalError, "General error", "ClipwrightError.generalError"},
        {-4, ClipwrightError::invalidArguments, "Invalid arguments", "ClipwrightError.invalidArguments"},
        {-5, ClipwrightError::initializationFailed, "Initialization failed",
         "ClipwrightError.initializationFailed"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(clipwrightErrorFromCode(row.code), row.error);
        EXPECT_EQ(clipwrightErrorCode(row.error), row.code);
        EXPECT_EQ(clipwrightErrorMessage(row.error), QString::fromLatin1(row.message));
        EXPECT_EQ(debugText(row.error), QString::fromLatin1(row.debug));
    }
    // 4294967296 is 2^32: cut to 32 bits it would be 0 and read as success, so the code has to be
    // judged at its full width. -6 lies just past the last known code, and 1 and 5 are known codes
    // without their sign.
    for (std::int64_t unknown : {-10LL, 1LL, 5LL, -6LL, 4294967296LL}) {
        EXPECT_EQ(clipwrightErrorFromCode(unknown), ClipwrightError::generalError) << unknown;
    }
}

TEST(MethodChannelClipwrightTest, StartSendsTheRequestAndMapsEachAnswer) {
    struct Row {
        const char* name;
        EncodableValue answer;
        ClipwrightError expected;
    };
    // Codes are accepted as 32-bit or 64-bit integers. The text "0" is not parsed into a number,
    // so it cannot pass for success.
    const std::vector<Row> rows{
        {"zero", EncodableValue(0), ClipwrightError::success},
        {"already", EncodableValue(-1), ClipwrightError::alreadyRecording},
        {"init failed", EncodableValue(-5), ClipwrightError::initializationFailed},
        {"unknown code", EncodableValue(-10), ClipwrightError::generalError},
        {"64-bit code", EncodableValue(std::int64_t{-4}), ClipwrightError::invalidArguments},
        // No answer says nothing about a recording: it is not "not recording".
        {"missing", EncodableValue(), ClipwrightError::generalError},
        {"text", EncodableValue("0"), ClipwrightError::generalError},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh channel for each row keeps the call count at one and the arguments at index 0.
        FakeChannel channel;
        channel.answer = row.answer;
        MethodChannelClipwright platform(channel.invoker());
        // The space in the path must arrive as it is, without quoting or escaping.
        EXPECT_EQ(zv::test::await(platform.startRecording(QStringLiteral("/tmp/a b.avi"), 1280, 720, 30)),
                  row.expected);
        // This has to be an ASSERT: the lines below index calls[0], which does not exist if
        // nothing was sent.
        ASSERT_EQ(channel.calls.size(), 1u);
        EXPECT_EQ(channel.calls[0].first, QStringLiteral("startRecording"));
        const EncodableMap expectedArgs = mapOf({{"outputPath", EncodableValue("/tmp/a b.avi")},
                                                 {"width", EncodableValue(1280)},
                                                 {"height", EncodableValue(720)},
                                                 {"fps", EncodableValue(30)}});
        EXPECT_EQ(channel.calls[0].second, EncodableValue(expectedArgs));
    }
}

TEST(MethodChannelClipwrightTest, StopAnswersBecomeResults) {
    struct Row {
        const char* name;
        EncodableValue answer;
        ClipwrightStopResult expected;
    };
    // An answer is either a bare code or a map. Numbers in a map may be real, and 1500.4 becomes
    // 1500 microseconds. The three frame counts stand or fall together: 12 + 3 out of 600 is kept,
    // while 8 + 3 out of 10 is dropped because 11 frames cannot be missing from 10. The row with
    // the largest 64-bit value adds 1 to it, so a plain sum would overflow before it could be
    // compared. Dropped counts leave the error at success.
    const std::vector<Row> rows{
        {"integer zero", EncodableValue(0), {ClipwrightError::success, std::nullopt, std::nullopt}},
        {"integer not recording",
         EncodableValue(-2),
         {ClipwrightError::notRecording, std::nullopt, std::nullopt}},
        {"map with code and duration",
         EncodableValue(mapOf({{"errorCode", EncodableValue(0)},
                               {"durationMicroseconds", EncodableValue(std::int64_t{5000000})}})),
         {ClipwrightError::success, 5s, std::nullopt}},
        {"map with real numbers",
         EncodableValue(
             mapOf({{"errorCode", EncodableValue(0.0)}, {"durationMicroseconds", EncodableValue(1500.4)}})),
         {ClipwrightError::success, 1500us, std::nullopt}},
        {"map without duration",
         EncodableValue(mapOf({{"errorCode", EncodableValue(-4)}})),
         {ClipwrightError::invalidArguments, std::nullopt, std::nullopt}},
        // A malformed answer is a general error, never "already recording"; a duration it carries is kept.
        {"map without code",
         EncodableValue(mapOf({{"durationMicroseconds", EncodableValue(5000000)}})),
         {ClipwrightError::generalError, 5s, std::nullopt}},
        {"map with text code",
         EncodableValue(mapOf({{"errorCode", EncodableValue("0")}})),
         {ClipwrightError::generalError, std::nullopt, std::nullopt}},
        {"missing", EncodableValue(), {ClipwrightError::generalError, std::nullopt, std::nullopt}},
        {"list",
         EncodableValue(EncodableList{EncodableValue(0)}),
         {ClipwrightError::generalError, std::nullopt, std::nullopt}},
        // The frame counts come only whole and consistent: what the file lacks is part of what came.
        {"frame counts",
         EncodableValue(mapOf({{"errorCode", EncodableValue(0)},
                               {"framesReceived", EncodableValue(std::int64_t{600})},
                               {"framesBehindEncoder", EncodableValue(12)},
                               {"framesOverRate", EncodableValue(3)}})),
         {ClipwrightError::success, std::nullopt, std::nullopt, ClipwrightFrameCounts{600, 12, 3}}},
        {"frame counts without one of them",
         EncodableValue(mapOf({{"errorCode", EncodableValue(0)},
                               {"framesReceived", EncodableValue(600)},
                               {"framesBehindEncoder", EncodableValue(12)}})),
         {ClipwrightError::success, std::nullopt, std::nullopt, std::nullopt}},
        {"frame counts below zero",
         EncodableValue(mapOf({{"errorCode", EncodableValue(0)},
                               {"framesReceived", EncodableValue(600)},
                               {"framesBehindEncoder", EncodableValue(-1)},
                               {"framesOverRate", EncodableValue(0)}})),
         {ClipwrightError::success, std::nullopt, std::nullopt, std::nullopt}},
        {"counts whose sum would overflow",
         EncodableValue(
             mapOf({{"errorCode", EncodableValue(0)},
                    {"framesReceived", EncodableValue(std::int64_t{10})},
                    {"framesBehindEncoder", EncodableValue(std::numeric_limits<std::int64_t>::max())},
                    {"framesOverRate", EncodableValue(std::int64_t{1})}})),
         {ClipwrightError::success, std::nullopt, std::nullopt, std::nullopt}},
        {"more frames missing than came",
         EncodableValue(mapOf({{"errorCode", EncodableValue(0)},
                               {"framesReceived", EncodableValue(10)},
                               {"framesBehindEncoder", EncodableValue(8)},
                               {"framesOverRate", EncodableValue(3)}})),
         {ClipwrightError::success, std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeChannel channel;
        channel.answer = row.answer;
        MethodChannelClipwright platform(channel.invoker());
        // Without an expected duration, a duration in the result can only come from the answer.
        const ClipwrightStopResult result = zv::test::await(platform.stopRecordingWithResult(std::nullopt));
        // The fields are compared one by one so that a failure shows which of them differs.
        EXPECT_EQ(result.error, row.expected.error) << debugText(result.error).toStdString();
        EXPECT_EQ(result.duration, row.expected.duration);
        EXPECT_EQ(result.frames, row.expected.frames);
    }
}

TEST(MethodChannelClipwrightTest, StopSendsTheExpectedDurationOnlyWhenGiven) {
    FakeChannel channel;
    channel.answer = EncodableValue(0);
    Clipwright clipwright(std::make_shared<MethodChannelClipwright>(channel.invoker()));
    // 2500 ms has to leave as 2500000, since the channel counts in microseconds.
    zv::test::await(clipwright.stopRecordingWithResult(2500ms));
    zv::test::await(clipwright.stopRecordingWithResult());
    ASSERT_EQ(channel.calls.size(), 2u);
    EXPECT_EQ(channel.calls[0].first, QStringLiteral("stopRecording"));
    EXPECT_EQ(
        channel.calls[0].second,
        EncodableValue(mapOf({{"expectedDurationMicroseconds", EncodableValue(std::int64_t{2500000})}})));
    // With no duration the arguments are still a map, only an empty one; the key is absent instead
    // of holding a null.
    EXPECT_EQ(channel.calls[1].second, EncodableValue(EncodableMap{}));
}

TEST(MethodChannelClipwrightTest, ChannelErrorsReachTheCallerUnchanged) {
    FakeChannel channel;
    // Code, message and details all differ from one another, so a mix-up between the fields would
    // show.
    channel.error =
        PlatformException(QStringLiteral("ENCODER"), QStringLiteral("broken"), QStringLiteral("d"));
    Clipwright clipwright(std::make_shared<MethodChannelClipwright>(channel.invoker()));
    // Caught by hand because EXPECT_THROW checks only the type, while here the contents matter
    // too.
    try {
        zv::test::await(clipwright.startRecording(QStringLiteral("/tmp/x.avi"), 2, 2, 1));
        // Reached only if the call returns normally, which would mean the error was swallowed on
        // its way.
        FAIL() << "no exception";
    } catch (const PlatformException& e) {
        EXPECT_EQ(e.code(), QStringLiteral("ENCODER"));
        EXPECT_EQ(e.message(), QStringLiteral("broken"));
        EXPECT_EQ(e.details(), std::optional<QString>(QStringLiteral("d")));
    }
    // The error is still set on the channel, so the stop has to pass it on as the start did.
    EXPECT_THROW(zv::test::await(clipwright.stopRecordingWithResult()), PlatformException);
}

TEST(ClipwrightFacadeTest, DefaultConstructionNeedsAPlatform) {
    // The instance is shared by the whole process, so it is cleared first in case something else
    // has set one.
    ClipwrightPlatform::setInstance(nullptr);
    EXPECT_THROW(Clipwright{}, StateError);
    FakeChannel channel;
    // An answer of -1 shows that the call really reached this channel, which a plain success would
    // not prove.
    channel.answer = EncodableValue(-1);
    ClipwrightPlatform::setInstance(std::make_shared<MethodChannelClipwright>(channel.invoker()));
    Clipwright clipwright;
    EXPECT_EQ(zv::test::await(clipwright.startRecording(QStringLiteral("/tmp/x.avi"), 2, 2, 1)),
              ClipwrightError::alreadyRecording);
    // The installed platform calls back into the local channel, so it is removed before the
    // channel goes out of scope.
    ClipwrightPlatform::setInstance(nullptr);
}

// A refusal and a failed recording may come with the plug-in's reason, which reaches the user as
// one line of bounded length; an answer without one stays as it was.
TEST(MethodChannelClipwrightTest, ThePluginsReasonComesWithTheResultOnOneBoundedLine) {
    struct Row {
        const char* name;
        EncodableValue reason;
        std::optional<QString> expected;
    };
    // Each run of white space becomes one space and the ends are trimmed, so "a.avi:\tFile too
    // large \n" ends as "a.avi: File too large". A text of 100000 characters is cut to the maximum
    // length. If nothing is left, or the value is not text, there is no message at all, not an
    // empty one.
    const std::vector<Row> rows{
        {"a sentence", EncodableValue("Cannot write a.avi: No space left on device"),
         QStringLiteral("Cannot write a.avi: No space left on device")},
        {"lines", EncodableValue("Cannot write\n a.avi:\tFile too large \n"),
         QStringLiteral("Cannot write a.avi: File too large")},
        {"too long", EncodableValue(std::string(100000, 'x')), QString(kClipwrightMessageMaxLength, 'x')},
        {"blank", EncodableValue(" \n "), std::nullopt},
        {"not a text", EncodableValue(7), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The parsers are static and need no channel, so the reasons can be tested directly on
        // prepared answers. The code must survive in each row, even where the reason is dropped.
        const ClipwrightStartResult started = MethodChannelClipwright::startResultFromAnswer(
            EncodableValue(mapOf({{"errorCode", EncodableValue(-5)}, {"errorMessage", row.reason}})));
        EXPECT_EQ(started, (ClipwrightStartResult{ClipwrightError::initializationFailed, row.expected}));
        const ClipwrightStopResult stopped = MethodChannelClipwright::stopResultFromAnswer(
            EncodableValue(mapOf({{"errorCode", EncodableValue(-3)}, {"errorMessage", row.reason}})));
        // The nullopt in the middle is the duration, which these answers do not carry.
        EXPECT_EQ(stopped, (ClipwrightStopResult{ClipwrightError::generalError, std::nullopt, row.expected}));
    }

    // Through the facade: the start's code alone, or with its reason.
    FakeChannel channel;
    // One refusal is used for both kinds of start: startRecording must find the code inside the
    // map and drop the reason, while startRecordingWithResult returns both.
    const EncodableValue refusal(
        mapOf({{"errorCode", EncodableValue(-5)},
               {"errorMessage", EncodableValue("Cannot create x.avi: Permission denied")}}));
    Clipwright clipwright(std::make_shared<MethodChannelClipwright>(channel.invoker()));
    channel.answer = refusal;
    EXPECT_EQ(zv::test::await(clipwright.startRecording(QStringLiteral("/tmp/x.avi"), 2, 2, 1)),
              ClipwrightError::initializationFailed);
    channel.answer = refusal;
    EXPECT_EQ(zv::test::await(clipwright.startRecordingWithResult(QStringLiteral("/tmp/x.avi"), 2, 2, 1)),
              (ClipwrightStartResult{ClipwrightError::initializationFailed,
                                     QStringLiteral("Cannot create x.avi: Permission denied")}));
    // A bare number remains a valid answer to the richer call and simply yields no message.
    channel.answer = EncodableValue(0);
    EXPECT_EQ(zv::test::await(clipwright.startRecordingWithResult(QStringLiteral("/tmp/x.avi"), 2, 2, 1)),
              (ClipwrightStartResult{ClipwrightError::success, std::nullopt}));
}
