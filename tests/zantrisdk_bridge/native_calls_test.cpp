/*
 * Checks how the bridge reads register answers of many shapes and how it handles calls that arrive
 * from the native side. The register test gives the same answer to three read methods and compares
 * their texts. The other tests deliver log, progress and completion calls through the channel and
 * look at the emitted messages, a pending upgrade and the reply. Valid calls have to take effect,
 * malformed ones must throw and leave a pending upgrade untouched, and unmatched ones are answered
 * with null. The last test builds the channel back end by itself.
 */
#include <gtest/gtest.h>

#include "bridge_fixture.h"

namespace zv::test {
namespace {

class RegisterReads : public BridgeTest {};

// One answer and the text that each of the three read methods should make of it.
struct ReadRow {
    EncodableValue answer;
    QString ap1302;
    QString sensor;
    QString generic;
};

// The two single-value reads take a number and cut off its fraction, so 18.9 gives 18; the generic
// read takes a list or bytes, so 0x12, 0x34 gives [18, 52]. In a map, data counts only if result
// is 0: result 4 fails with code 4, and a missing result fails with code -1. Missing or null data
// is reported as no answer, while an empty list is a valid, empty generic read.
TEST_F(RegisterReads, AnswerShapes) {
    const std::vector<ReadRow> rows = {
        {EncodableValue(), "Exception: AP1302 I2C Read returned no answer",
         "Exception: Sensor Register Read returned no answer",
         "Exception: Generic I2C Read returned no answer"},
        {18, "18", "18", "Exception: Unexpected Generic I2C Read response type: int"},
        {int64_t(70000), "70000", "70000", "Exception: Unexpected Generic I2C Read response type: int"},
        {18.9, "18", "18", "Exception: Unexpected Generic I2C Read response type: double"},
        {EncodableList{1, 2.5, int64_t(255)},
         "Exception: Unexpected AP1302 I2C Read response type: List<Object?>",
         "Exception: Unexpected Sensor Register Read response type: List<Object?>", "[1, 2, 255]"},
        {std::vector<uint8_t>{0x12, 0x34}, "Exception: Unexpected AP1302 I2C Read response type: Uint8List",
         "Exception: Unexpected Sensor Register Read response type: Uint8List", "[18, 52]"},
        {EncodableMap{{"result", 0}, {"data", 18}}, "18", "18",
         "FormatException: Generic I2C Read answered data of type int"},
        {EncodableMap{{"result", 0}, {"data", EncodableList{7, 8}}},
         "FormatException: AP1302 I2C Read answered data of type List<Object?>",
         "FormatException: Sensor Register Read answered data of type List<Object?>", "[7, 8]"},
        {EncodableMap{{"result", 0}}, "Exception: AP1302 I2C Read returned no answer",
         "Exception: Sensor Register Read returned no answer",
         "Exception: Generic I2C Read returned no answer"},
        {EncodableMap{{"result", 0}, {"data", EncodableValue()}},
         "Exception: AP1302 I2C Read returned no answer",
         "Exception: Sensor Register Read returned no answer",
         "Exception: Generic I2C Read returned no answer"},
        {EncodableMap{{"result", 0}, {"data", EncodableList{}}},
         "FormatException: AP1302 I2C Read answered data of type List<Object?>",
         "FormatException: Sensor Register Read answered data of type List<Object?>", "[]"},
        {EncodableMap{{"result", 4}, {"data", 18}}, "Exception: AP1302 I2C Read failed with code: 4",
         "Exception: Sensor Register Read failed with code: 4",
         "Exception: Generic I2C Read failed with code: 4"},
        {EncodableMap{{"data", 18}}, "Exception: AP1302 I2C Read failed with code: -1",
         "Exception: Sensor Register Read failed with code: -1",
         "Exception: Generic I2C Read failed with code: -1"},
        {"12", "Exception: Unexpected AP1302 I2C Read response type: String",
         "Exception: Unexpected Sensor Register Read response type: String",
         "Exception: Unexpected Generic I2C Read response type: String"},
        {true, "Exception: Unexpected AP1302 I2C Read response type: bool",
         "Exception: Unexpected Sensor Register Read response type: bool",
         "Exception: Unexpected Generic I2C Read response type: bool"},
    };
    auto showInts = [](const QList<int>& v) {
        QStringList out;
        for (int i : v) out << QString::number(i);
        return QLatin1Char('[') + out.join(QStringLiteral(", ")) + QLatin1Char(']');
    };
    auto showInt = [](const int& v) { return QString::number(v); };
    for (const auto& row : rows) {
        // The rows have no names, so the answer itself identifies a failing one.
        SCOPED_TRACE(embedder::debugString(row.answer));
        // Each row overwrites the answers of the row before, so all three have to be set before
        // the reads below.
        channel->answers["ap1302I2CRead"] = row.answer;
        channel->answers["sensorRegisterRead"] = row.answer;
        channel->answers["genericI2CRead"] = row.answer;
        EXPECT_EQ(outcomeOf<int>(sdk.ap1302I2CRead(h7, 0x10), showInt), row.ap1302);
        EXPECT_EQ(outcomeOf<int>(sdk.sensorRegisterRead(h7, 1, 0x10), showInt), row.sensor);
        EXPECT_EQ(outcomeOf<QList<int>>(sdk.genericI2CRead(h7, 0x36, 2, 0x10, 2), showInts), row.generic);
    }
}

class NativeCalls : public BridgeTest {};

// Six calls are delivered and four messages arrive. Level 4 becomes error and 1.0 becomes debug; a
// missing level or the unknown 42 falls back to info. A line whose message is missing or not a
// text is dropped without an exception.
TEST_F(NativeCalls, SdkLogLinesBecomeLogMessages) {
    std::vector<ZnSdkLogMessage> lines;
    // Declared after lines and therefore destroyed before it. This ends the connection while the
    // vector captured by reference still exists.
    QObject context;
    QObject::connect(&platform->sdkLogMessages(), &ZnSdkLogStream::messageAdded, &context,
                     [&](const ZnSdkLogMessage& m) { lines.push_back(m); });
    channel->deliver("onSdkLog", EncodableMap{{"message", "probe ok"}, {"level", 4}});
    channel->deliver("onSdkLog", EncodableMap{{"message", "no level"}});
    channel->deliver("onSdkLog", EncodableMap{{"message", "odd level"}, {"level", 42}});
    channel->deliver("onSdkLog", EncodableMap{{"message", "real level"}, {"level", 1.0}});
    channel->deliver("onSdkLog", EncodableMap{{"message", 12}, {"level", 4}});
    channel->deliver("onSdkLog", EncodableMap{{"level", 4}});
    EXPECT_EQ(lines, (std::vector<ZnSdkLogMessage>{{ZnLogLevel::error, "probe ok"},
                                                   {ZnLogLevel::info, "no level"},
                                                   {ZnLogLevel::info, "odd level"},
                                                   {ZnLogLevel::debug, "real level"}}));
}

// Log lines are not stored for later listeners: "early" is sent before the connection is made and
// does not show up afterwards.
TEST_F(NativeCalls, LogLinesWithoutListenerAreDropped) {
    channel->deliver("onSdkLog", EncodableMap{{"message", "early"}});
    std::vector<QString> lines;
    QObject context;
    QObject::connect(&platform->sdkLogMessages(), &ZnSdkLogStream::messageAdded, &context,
                     [&](const ZnSdkLogMessage& m) { lines.push_back(m.message); });
    channel->deliver("onSdkLog", EncodableMap{{"message", "late"}});
    EXPECT_EQ(lines, (std::vector<QString>{"late"}));
}

TEST_F(NativeCalls, MalformedCallsFailWithoutEffect) {
    // With the answer 1 the upgrade stays pending until a completion call arrives, which gives the
    // malformed calls something they could wrongly affect.
    channel->answers["upgradeSensorFW"] = 1;
    std::vector<int> seen;
    // The callback refers to seen, so seen is declared before the run that uses it.
    auto run = observe(sdk.upgradeSensorFW(h7, "/fw/s.bin", [&](int p) { seen.push_back(p); }));
    // The upgrade has to be under way before anything is delivered; otherwise the calls below
    // would meet no pending operation and the test would prove little.
    ASSERT_TRUE(waitUntil([&] { return channel->answered == 1; }));

    EXPECT_THROW(channel->deliver("onProgressUpdate", EncodableList{7, 50}), std::exception);
    // Progress has to be an integer. Even 50.0 is refused, although a log level of 1.0 is
    // accepted.
    EXPECT_THROW(channel->deliver("onProgressUpdate", EncodableMap{{"handleId", 7}, {"progress", 50.0}}),
                 std::exception);
    EXPECT_THROW(channel->deliver("onProgressUpdate", EncodableMap{{"handleId", 7}, {"progress", "50"}}),
                 std::exception);
    EXPECT_THROW(
        channel->deliver("onOperationComplete",
                         EncodableMap{{"type", "sensor_upgrade_complete"}, {"handleId", 7}, {"result", "0"}}),
        std::exception);
    EXPECT_THROW(channel->deliver("onOperationComplete", EncodableValue("sensor_upgrade_complete")),
                 std::exception);
    EXPECT_THROW(channel->deliver("onSdkLog", EncodableValue()), std::exception);
    // Gives delayed effects a chance to show before the checks that nothing has happened.
    settle();
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(run->done);
    EXPECT_TRUE(platform->hasPendingFirmwareOperation(7));

    // Unknown methods are answered with null; a progress without a value counts as 0.
    EXPECT_EQ(channel->deliver("onSomethingElse", EncodableMap{}), EncodableValue());
    // The handle may arrive as a double: 7.0 still finds the upgrade of handle 7, and its callback
    // gets the single 0 checked at the end.
    EXPECT_EQ(channel->deliver("onProgressUpdate", EncodableMap{{"handleId", 7.0}}), EncodableValue());
    // A well-formed completion with result 0 still ends the upgrade without an error, so the
    // refused calls did not damage its state.
    EXPECT_EQ(complete("sensor_upgrade_complete", 7, 0), EncodableValue());
    ASSERT_TRUE(waitUntil([&] { return run->done; }));
    EXPECT_FALSE(run->error);
    EXPECT_EQ(seen, (std::vector<int>{0}));
}

// Late or stray completions must not raise an error. That holds for known types with no operation
// on handle 3, for an unknown type and for a map without any fields, whereas a plain text in place
// of the map throws in the test above.
TEST_F(NativeCalls, CompletionsWithNothingPendingAreIgnored) {
    for (const char* type : {"camera_open_complete", "camera_open_error", "sensor_upgrade_complete",
                             "fx3_upgrade_error", "gmsl_margin_complete", "gmsl_margin_error", "unrelated"}) {
        EXPECT_EQ(complete(type, 3, 0, "x"), EncodableValue()) << type;
    }
    EXPECT_EQ(channel->deliver("onOperationComplete", EncodableMap{}), EncodableValue());
}

// Uses TEST and its own channel instead of the fixture, because the state before the back end is
// built has to be seen: no handler first, then one as soon as the constructor returns.
TEST(ZantriSDKPlatformInstance, ChannelBackEndInstallsItsHandlerWhenBuilt) {
    auto fake = std::make_unique<RecordingChannel>();
    // Taken before the move below, which leaves fake empty. The back end then owns the channel, so
    // this pointer should not be used after the inner block.
    RecordingChannel* channel = fake.get();
    EXPECT_FALSE(channel->hasHandler());
    {
        MethodChannelZantriSDK platform(std::move(fake));
        EXPECT_TRUE(channel->hasHandler());
    }
}

}  // namespace
}  // namespace zv::test
