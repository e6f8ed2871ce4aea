/*
 * Checks the controller that runs a text of I2C commands line by line against the selected camera.
 * Blank text or a missing camera refuses the whole run with an error. Otherwise the lines run in
 * order, and each adds itself and its outcome to one result text, so a failing line does not stop
 * those after it. The fake gateway records its calls as text with the camera handle first, which
 * lets the tests compare what the user sees with what reached the camera. The state is compared as
 * a whole: executing flag, result and error.
 */
#include "features/local_camera/presentation/providers/i2c_controller.h"

#include <gtest/gtest.h>

#include "local_camera_i2c/i2c_fake_gateway.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {

// gtest finds this by argument-dependent lookup, so it has to stand in the namespace of the state
// type and outside the unnamed one. Without it a mismatch would print raw bytes.
void PrintTo(const I2CControllerState& s, std::ostream* os) {
    *os << "{executing: " << s.isExecuting << ", result: \"" << s.lastResult.toStdString() << "\", error: \""
        << s.lastError.toStdString() << "\"}";
}

namespace {

class I2CControllerTest : public ::testing::Test {
protected:
    I2CController& controller() { return parts.container.read(i2cControllerProvider); }
    test::I2CFakeGateway& gateway() { return *parts.gateway; }
    // Waits for the end of the run, so the state read afterwards is final. A test that looks at a
    // run in progress has to call executeCommand itself.
    void run(const QString& text) { test::await(controller().executeCommand(text)); }

    test::I2CFixtureParts parts;
    test::LogCapture log;
};

// A text that is refused as a whole, before any of its lines is tried.
struct Refusal {
    const char* text;
    bool withCamera;
    const char* error;
};

class I2CControllerRefusalTest : public I2CControllerTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(I2CControllerRefusalTest, ShowsTheErrorInPlaceOfThePreviousResultAndCallsNothing) {
    const Refusal& c = GetParam();
    parts.selectCamera();
    // A first run with a camera leaves a result behind, so that the refusal has something to
    // replace.
    run(QStringLiteral("AR, 0x0"));
    ASSERT_FALSE(controller().state().lastResult.isEmpty());
    // Forgets the first run's call, so the empty list below speaks for the refused run alone.
    gateway().calls.clear();
    // The camera can go only now, since the first run needed it.
    if (!c.withCamera) parts.store().clear();

    run(QString::fromUtf8(c.text));
    EXPECT_EQ(controller().state(), (I2CControllerState{false, QString(), QString::fromUtf8(c.error)}));
    EXPECT_TRUE(gateway().calls.isEmpty()) << gateway().calls.join(';').toStdString();
}

// The last row puts an unknown command first but expects the camera error: the camera is checked
// before the lines are looked at.
INSTANTIATE_TEST_SUITE_P(
    Cases, I2CControllerRefusalTest,
    ::testing::Values(Refusal{"", true, "Command cannot be empty"},
                      Refusal{" \n\t \n", true, "Command cannot be empty"},
                      Refusal{"AR, 0x0000", false, "No camera selected. Please select a camera first."},
                      Refusal{"XX\nAR, 0x10", false, "No camera selected. Please select a camera first."}));

TEST_F(I2CControllerTest, AnEmptyTextNeverSetsExecuting) {
    bool sawExecuting = false;
    QObject context;
    // A listener is needed because a brief isExecuting would be over by the time the state is read
    // after the run.
    controller().listen(&context, [&](const I2CControllerState&, const I2CControllerState& next) {
        sawExecuting = sawExecuting || next.isExecuting;
    });
    run(QStringLiteral("   "));
    EXPECT_FALSE(sawExecuting);
    EXPECT_EQ(controller().state().lastError, QStringLiteral("Command cannot be empty"));
}

// A text to run, the gateway's scripted behaviour, and the result and calls expected from it.
struct LineCase {
    const char* name;
    const char* text;
    // May be null, which leaves the gateway at its defaults.
    std::function<void(test::I2CFakeGateway&)> script;
    const char* result;
    // Calls in the order made, with numbers in decimal; a refused line leaves no entry.
    QStringList calls;
};

class I2CControllerLineTest : public I2CControllerTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(I2CControllerLineTest, OutputRepeatsEachLineWithItsResult) {
    const LineCase& c = GetParam();
    // The handle 7 must turn up as the first argument of each recorded call.
    parts.selectCamera(QStringLiteral("/dev/video2"), 7);
    if (c.script) c.script(gateway());
    run(QString::fromUtf8(c.text));
    // The error stays empty even when lines fail, since their failures are part of the result
    // text.
    EXPECT_EQ(controller().state(), (I2CControllerState{false, QString::fromUtf8(c.result), QString()}));
    EXPECT_EQ(gateway().calls, c.calls);
}

// A register value is padded to four digits and never cut: 0xAB gives 0x00AB and 0x12345 stays
// whole. The echoed line loses its outer blanks but keeps its case. Some lines pass the parser and
// are refused here: "GW, 0x48, 1, 0, 1, 0x1234" parses to the single data value 4660, which is no
// byte. The limits are inclusive, so 0xFF is written and 0x100 is refused as 256. The reasons
// quote values in decimal, so -0x48 appears as -72.
INSTANTIATE_TEST_SUITE_P(
    Cases, I2CControllerLineTest,
    ::testing::Values(
        LineCase{"ApReadOfZero",
                 "AR, 0x0000",
                 [](auto& g) { g.registerValue = 0; },
                 "AR, 0x0000 -> TRUE, 0x0000;",
                 {"ap1302I2CRead(7, 0)"}},
        LineCase{"SensorReadPadsToFourDigitsAndKeepsCase",
                 "  sr, 1, 0x3000  ",
                 [](auto& g) { g.registerValue = 0xAB; },
                 "sr, 1, 0x3000 -> TRUE, 0x00AB;",
                 {"sensorRegisterRead(7, 1, 12288)"}},
        LineCase{"WideValueIsNotCut",
                 "AR, 0x10",
                 [](auto& g) { g.registerValue = 0x12345; },
                 "AR, 0x10 -> TRUE, 0x12345;",
                 {"ap1302I2CRead(7, 16)"}},
        LineCase{"GenericReadBytes",
                 "GR, 0x48, 1, 0x00, 3",
                 [](auto& g) {
                     // Bytes are joined in the order received, two digits each, so 00, 12, 05
                     // reads 0x001205.
                     g.genericBytes = {0x00, 0x12, 0x05};
                 },
                 "GR, 0x48, 1, 0x00, 3 -> TRUE, 0x001205;",
                 {"genericI2CRead(7, 72, 1, 0, 3)"}},
        LineCase{"GenericReadNothing",
                 "GR, 0x48, 1, 0x00, 0",
                 [](auto& g) { g.genericBytes = {}; },
                 "GR, 0x48, 1, 0x00, 0 -> TRUE, 0x0;",
                 {"genericI2CRead(7, 72, 1, 0, 0)"}},
        LineCase{"Writes",
                 "GW, 0x48, 1, 0x00, 2, 0x1020\nSW, 1, 0x1000, 0x1234\nAW, 0x1000, 7",
                 nullptr,
                 "GW, 0x48, 1, 0x00, 2, 0x1020 -> SUCCESS;\nSW, 1, 0x1000, 0x1234 -> SUCCESS;\nAW, 0x1000, 7 "
                 "-> SUCCESS;",
                 {"genericI2CWrite(7, 72, 1, 0, 2, [16, 32])", "sensorRegisterWrite(7, 1, 4096, 4660)",
                  "ap1302I2CWrite(7, 4096, 7)"}},
        LineCase{
            "ShortSensorWriteFailsBetweenRunningLines",
            "SR, 0, 0x3100\nSW, 0x3100, 0x1234\nAR, 0x1000",
            [](auto& g) { g.registerValue = 2; },
            "SR, 0, 0x3100 -> TRUE, 0x0002;\nSW, 0x3100, 0x1234 -> FALSE; SW takes 4 parts (SW, sid, addr, "
            "data), got 3\nAR, 0x1000 -> TRUE, 0x0002;",
            {"sensorRegisterRead(7, 0, 12544)", "ap1302I2CRead(7, 4096)"}},
        LineCase{"GatewayFailureFailsOnlyItsLine",
                 "AW, 1, 2\nAR, 1",
                 [](auto& g) { g.failures[QStringLiteral("ap1302I2CWrite")] = QStringLiteral("NACK"); },
                 "AW, 1, 2 -> FALSE; camera error: NACK\nAR, 1 -> TRUE, 0x0000;",
                 {"ap1302I2CWrite(7, 1, 2)", "ap1302I2CRead(7, 1)"}},
        // The SDK takes 32-bit values: a wider one must not reach it cut down.
        // Writes with a negative field or a data byte beyond 0xFF never reach the SDK; reads are
        // not checked, and a valid write after a refused one still runs.
        LineCase{"RefusedWritesMakeNoCall",
                 "AW, -1, 2\nAW, 0x10, -2\nSW, -1, 0x10, 1\nSW, 1, -0x10, 1\nSW, 1, 0x10, -5\n"
                 "GW, -0x48, 1, 0, 1, 1\nGW, 0x48, -1, 0, 1, 1\nGW, 0x48, 1, -1, 1, 1\n"
                 "GW, 0x48, 1, 0, 2, 0x10, 0x100\nGW, 0x48, 1, 0, 2, 0x10, -1\nGW, 0x48, 1, 0, 1, 0x1234\n"
                 "GW, 0x48, 1, 0, 2, 0x10, 0xFF\nGW, 0x48, 1, 0, 2, 0xFFFF\nSR, -1, 0x10",
                 nullptr,
                 "AW, -1, 2 -> FALSE; Negative value for regAddr: -1\n"
                 "AW, 0x10, -2 -> FALSE; Negative value for data: -2\n"
                 "SW, -1, 0x10, 1 -> FALSE; Negative value for sid: -1\n"
                 "SW, 1, -0x10, 1 -> FALSE; Negative value for addr: -16\n"
                 "SW, 1, 0x10, -5 -> FALSE; Negative value for data: -5\n"
                 "GW, -0x48, 1, 0, 1, 1 -> FALSE; Negative value for slvAddr: -72\n"
                 "GW, 0x48, -1, 0, 1, 1 -> FALSE; Negative value for regLen: -1\n"
                 "GW, 0x48, 1, -1, 1, 1 -> FALSE; Negative value for regAddr: -1\n"
                 "GW, 0x48, 1, 0, 2, 0x10, 0x100 -> FALSE; Data byte out of range (0..0xFF): 256\n"
                 "GW, 0x48, 1, 0, 2, 0x10, -1 -> FALSE; Data byte out of range (0..0xFF): -1\n"
                 "GW, 0x48, 1, 0, 1, 0x1234 -> FALSE; Data byte out of range (0..0xFF): 4660\n"
                 "GW, 0x48, 1, 0, 2, 0x10, 0xFF -> SUCCESS;\nGW, 0x48, 1, 0, 2, 0xFFFF -> SUCCESS;\n"
                 "SR, -1, 0x10 -> TRUE, 0x0000;",
                 {"genericI2CWrite(7, 72, 1, 0, 2, [16, 255])", "genericI2CWrite(7, 72, 1, 0, 2, [255, 255])",
                  "sensorRegisterRead(7, -1, 16)"}},
        LineCase{"ValueWiderThanTheSdkFailsWithoutACall",
                 "AW, 0x10, 0x100000000\nGW, 1, 1, 1, 1, 0x1FFFFFFFF",
                 nullptr,
                 "AW, 0x10, 0x100000000 -> FALSE; Value out of range for data: 4294967296\n"
                 "GW, 1, 1, 1, 1, 0x1FFFFFFFF -> FALSE; Data byte out of range (0..0xFF): 8589934591",
                 {}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// One line fails in the parser and the other at the gateway, yet the run ends normally with a
// result and no error.
TEST_F(I2CControllerTest, EveryLineFailingStillEndsWithTheResultAndTheReasonsInTheLog) {
    parts.selectCamera();
    gateway().failures[QStringLiteral("sensorRegisterRead")] = QStringLiteral("Sensor not responding");
    run(QStringLiteral("XX, 1\nSR, 1, 0x10"));
    EXPECT_EQ(controller().state(),
              (I2CControllerState{
                  false,
                  QStringLiteral("XX, 1 -> FALSE; Unknown command \"XX\": a line starts with GR, GW, SR, "
                                 "SW, AR or AW, and its parts are separated by commas\n"
                                 "SR, 1, 0x10 -> FALSE; camera error: Sensor not responding"),
                  QString()}));
    const auto failures = log.withPrefix(QStringLiteral("Command failed: "));
    ASSERT_EQ(failures.size(), 2u);
    // The log names the refused line, while the result text gives the parser's explanation of what
    // is wrong with it.
    EXPECT_EQ(failures[0].message, QStringLiteral("Command failed: Invalid command format: XX, 1"));
    EXPECT_EQ(failures[0].level, LogLevel::error);
    EXPECT_EQ(failures[0].tag, QStringLiteral("I2CController"));
    // Only the gateway's own words are checked here, not the text around them.
    EXPECT_TRUE(failures[1].message.contains(QStringLiteral("Sensor not responding")))
        << failures[1].message.toStdString();
}

TEST_F(I2CControllerTest, ARefusedWriteLogsItsReason) {
    parts.selectCamera();
    run(QStringLiteral("AW, -1, 2\nGW, 0x48, 1, 0, 2, 0x10, 0x100"));
    const auto failures = log.withPrefix(QStringLiteral("Command failed: "));
    ASSERT_EQ(failures.size(), 2u);
    // For a refused write, the log and the result text carry the same reason.
    EXPECT_EQ(failures[0].message, QStringLiteral("Command failed: Negative value for regAddr: -1"));
    EXPECT_EQ(failures[1].message, QStringLiteral("Command failed: Data byte out of range (0..0xFF): 256"));
    EXPECT_TRUE(gateway().calls.isEmpty());
}

TEST_F(I2CControllerTest, BlankLinesAreSkippedAndNotCounted) {
    parts.selectCamera();
    // Split at line feeds this gives six pieces, of which two are commands. The piece of blanks
    // and a carriage return counts as blank too.
    run(QStringLiteral("\n  AR, 0x10  \n\n   \r\nAW, 0x10, 0x1\n"));
    EXPECT_EQ(controller().state().lastResult,
              QStringLiteral("AR, 0x10 -> TRUE, 0x0000;\nAW, 0x10, 0x1 -> SUCCESS;"));
    EXPECT_TRUE(log.find(QStringLiteral("Executing 2 I2C command(s)")).has_value());
    EXPECT_TRUE(log.find(QStringLiteral("Executing command 1/2: AR, 0x10")).has_value());
    // The numbering covers the lines that run, so AW is 2 of 2 although it is the fifth piece of
    // the text.
    EXPECT_TRUE(log.find(QStringLiteral("Executing command 2/2: AW, 0x10, 0x1")).has_value());
}

// A line whose camera was closed or replaced while the run went on.
const char* const kHandleGone =
    "AR, 0x1 -> TRUE, 0x0000;\n"
    "AR, 0x2 -> FALSE; Camera handle not available: the camera was closed or another one was selected\n"
    "AW, 0x3, 0x4 -> FALSE; Camera handle not available: the camera was closed or another one was selected";

// What happens to the main camera during the first line, and what the later lines make of it.
struct SwapCase {
    const char* name;
    const char* devicePath;  // of the session that replaces the main camera during the first line
    const char* result;
    // A line that finds no handle makes no call, so the list shows where the run lost its camera.
    QStringList calls;
};

class I2CControllerSwapTest : public I2CControllerTest, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(I2CControllerSwapTest, TheHandleIsLookedUpForEveryLine) {
    const SwapCase& c = GetParam();
    parts.selectCamera(QStringLiteral("/dev/video2"), 7);
    // Runs while the gateway handles the first line. That line has already been given handle 7 and
    // still succeeds; the change shows from the second line on.
    gateway().onCall = [&] {
        gateway().onCall = nullptr;
        // An empty path stands for a camera that is closed and not replaced.
        if (QString::fromUtf8(c.devicePath).isEmpty()) {
            parts.store().clear();
        } else {
            // The new session gets handle 9, so a recorded call tells which session it used.
            parts.selectCamera(QString::fromUtf8(c.devicePath), 9);
        }
    };
    run(QStringLiteral("AR, 0x1\nAR, 0x2\nAW, 0x3, 0x4"));
    EXPECT_EQ(controller().state().lastResult, QString::fromUtf8(c.result));
    EXPECT_EQ(gateway().calls, c.calls);
}

// The run stays bound to the device path it started with, not to the handle. The same path
// reopened carries on with handle 9. Another path, or no camera, fails the remaining lines without
// a call, so commands meant for one camera never reach another.
INSTANTIATE_TEST_SUITE_P(
    Cases, I2CControllerSwapTest,
    ::testing::Values(SwapCase{"AnotherDevice", "/dev/video4", kHandleGone, {"ap1302I2CRead(7, 1)"}},
                      SwapCase{"CameraClosed", "", kHandleGone, {"ap1302I2CRead(7, 1)"}},
                      SwapCase{"SameDeviceReopened",
                               "/dev/video2",
                               "AR, 0x1 -> TRUE, 0x0000;\nAR, 0x2 -> TRUE, 0x0000;\nAW, 0x3, 0x4 -> SUCCESS;",
                               {"ap1302I2CRead(7, 1)", "ap1302I2CRead(9, 2)", "ap1302I2CWrite(9, 3, 4)"}}),
    [](const ::testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.name); });

TEST_F(I2CControllerTest, WhileRunningThePreviousResultStaysAndClearResultKeepsExecuting) {
    parts.selectCamera();
    gateway().registerValue = 1;
    run(QStringLiteral("AR, 0x1"));
    const QString first = controller().state().lastResult;
    ASSERT_EQ(first, QStringLiteral("AR, 0x1 -> TRUE, 0x0001;"));

    // Holds the next call open so that the state can be examined in the middle of a run.
    gateway().held = true;
    // A value other than the first run's, so the two results cannot be confused.
    gateway().registerValue = 2;
    auto task = controller().executeCommand(QStringLiteral("AR, 0x2"));
    // The count includes the first run's call; the second is the one now pending.
    ASSERT_TRUE(test::waitUntil([&] { return gateway().calls.size() == 2; }));
    // The earlier result stays in view until the new one replaces it.
    EXPECT_EQ(controller().state(), (I2CControllerState{true, first, QString()}));

    // Clearing drops the texts but must leave the flag set, or a run still under way would look
    // finished.
    controller().clearResult();
    EXPECT_EQ(controller().state(), (I2CControllerState{true, QString(), QString()}));

    gateway().release();
    // The pending run still delivers its result after the clear; clearing does not cancel it.
    test::await(std::move(task));
    EXPECT_EQ(controller().state(),
              (I2CControllerState{false, QStringLiteral("AR, 0x2 -> TRUE, 0x0002;"), QString()}));
}

// Register values have at least four digits and grow when they need more. Bytes take two digits
// each, so 0x01, 0x0A gives 0x010A; without the padding it would read 0x1A. An empty list has no
// digits of its own and gives 0x0.
TEST(I2CControllerHexTest, RegisterAndByteForms) {
    EXPECT_EQ(I2CController::registerHex(0), QStringLiteral("0x0000"));
    EXPECT_EQ(I2CController::registerHex(0xAB), QStringLiteral("0x00AB"));
    EXPECT_EQ(I2CController::registerHex(0xBEEF), QStringLiteral("0xBEEF"));
    EXPECT_EQ(I2CController::registerHex(0x12345), QStringLiteral("0x12345"));
    EXPECT_EQ(I2CController::bytesHex({0x01, 0x0A}), QStringLiteral("0x010A"));
    EXPECT_EQ(I2CController::bytesHex({0xFF}), QStringLiteral("0xFF"));
    EXPECT_EQ(I2CController::bytesHex({}), QStringLiteral("0x0"));
}

}  // namespace
}  // namespace zv
