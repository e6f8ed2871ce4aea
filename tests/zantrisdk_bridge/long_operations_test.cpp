/*
 * Checks the operations that a request merely starts and a later event ends: opening a camera,
 * flashing firmware and running the link-margin test. A test sets the channel's answer, starts the
 * call with observe(), waits until the channel has answered and then delivers the event that
 * should end it. An answer of 1 means started, and the matching event must carry the handle and
 * the type of that operation. After an ending the tests also check that the platform keeps no
 * pending entry or progress route, since what is left behind could block or disturb the next
 * operation.
 */
#include <gtest/gtest.h>

#include "bridge_fixture.h"

namespace zv::test {
namespace {

class CameraOpen : public BridgeTest {};

// How the native side reacts to one openCamera request.
struct OpenRow {
    const char* name;
    // What the request itself returns: 1 leaves the open waiting for its event, 0 ends it with
    // success at once, and another code refuses it.
    EncodableValue answer;
    // When the event arrives relative to that answer. An event can overtake the answer, and the
    // open must not lose it.
    enum { none, beforeAnswer, afterAnswer } when;
    EncodableMap completion;
    // The text of the resulting error, or "ok" when there is none.
    QString outcome;
};

TEST_F(CameraOpen, Outcomes) {
    // A completion without a result counts as failure code -2, not as success. A completion for
    // handle 8 must not touch the open on handle 7, which then runs into its time limit just like
    // one that gets no event.
    const std::vector<OpenRow> rows = {
        {"completed after the answer", 1, OpenRow::afterAnswer,
         EncodableMap{{"type", "camera_open_complete"}, {"handleId", 7}, {"result", 0}}, "ok"},
        {"completed before the answer", 1, OpenRow::beforeAnswer,
         EncodableMap{{"type", "camera_open_complete"}, {"handleId", 7}, {"result", 0}}, "ok"},
        {"completed with a failure code", 1, OpenRow::afterAnswer,
         EncodableMap{{"type", "camera_open_complete"}, {"handleId", 7}, {"result", 4}},
         "Exception: Failed to open camera (code: 4)"},
        {"completed without a result", 1, OpenRow::afterAnswer,
         EncodableMap{{"type", "camera_open_complete"}, {"handleId", 7}},
         "Exception: Failed to open camera (code: -2)"},
        {"open error call-back", 1, OpenRow::afterAnswer,
         EncodableMap{{"type", "camera_open_error"}, {"handleId", 7}, {"error", "sensor not responding"}},
         "PlatformException(OPEN_CAMERA_ERROR, sensor not responding, 7, null)"},
        {"open error call-back without text", 1, OpenRow::beforeAnswer,
         EncodableMap{{"type", "camera_open_error"}, {"handleId", 7}},
         "PlatformException(OPEN_CAMERA_ERROR, Unknown error, 7, null)"},
        {"refused at once", 5, OpenRow::none, {}, "Exception: Failed to open camera (code: 5)"},
        {"opened at once", i32(0), OpenRow::none, {}, "ok"},
        {"never completed",
         1,
         OpenRow::none,
         {},
         "PlatformException(OPEN_CAMERA_TIMEOUT, Timed out waiting for camera to open, 7, null)"},
        {"completion for another handle", 1, OpenRow::afterAnswer,
         EncodableMap{{"type", "camera_open_complete"}, {"handleId", 8}, {"result", 0}},
         "PlatformException(OPEN_CAMERA_TIMEOUT, Timed out waiting for camera to open, 7, null)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one channel, so the count starts again for each.
        channel->answered = 0;
        // The script refers to the current row, and each pass installs a new one before its call.
        channel->scripts["openCamera"] = [&](const EncodableValue&) {
            if (row.when == OpenRow::beforeAnswer) channel->deliver("onOperationComplete", row.completion);
            return row.answer;
        };
        auto run = observe(sdk.openCamera(h7));
        // The answer has to be in before an afterAnswer event is sent, otherwise the row would
        // test the other order.
        ASSERT_TRUE(waitUntil([&] { return channel->answered == 1; }));
        if (row.when == OpenRow::afterAnswer) {
            settle();
            // An answer of 1 alone must not end the open.
            ASSERT_FALSE(run->done) << "ended before its completion";
            channel->deliver("onOperationComplete", row.completion);
        }
        // For the rows without a matching event this waits for the platform's own time limit.
        ASSERT_TRUE(waitUntil([&] { return run->done; }));
        EXPECT_EQ(run->error ? run->errorText() : QStringLiteral("ok"), row.outcome);
        // Checked for success, failure and time-out alike: no ending may leave the handle marked
        // as opening.
        EXPECT_FALSE(platform->hasPendingOpen(7));
    }
}

TEST_F(CameraOpen, LateCompletionAfterTimeOutIsIgnoredAndTheNextOpenWorks) {
    channel->answers["openCamera"] = 1;
    // Returns once the open has ended, so the completion sent next is late.
    EXPECT_EQ(outcomeOf(sdk.openCamera(h7)),
              "PlatformException(OPEN_CAMERA_TIMEOUT, Timed out waiting for camera to open, 7, null)");
    // The late event gets an empty reply and no error.
    EXPECT_EQ(complete("camera_open_complete", 7), EncodableValue());

    // The late completion must not have been kept for this open, which needs an event of its own.
    auto second = observe(sdk.openCamera(h7));
    // The answer to the first open is counted too, hence 2.
    ASSERT_TRUE(waitUntil([&] { return channel->answered == 2; }));
    complete("camera_open_complete", 7);
    ASSERT_TRUE(waitUntil([&] { return second->done; }));
    EXPECT_FALSE(second->error) << second->errorText().toStdString();
}

TEST_F(CameraOpen, FailedRequestLeavesNothingPending) {
    // The request itself fails here, so neither an answer nor an event follows, and the pending
    // entry has to go on this path as well.
    channel->scripts["openCamera"] = [](const EncodableValue&) -> EncodableValue {
        throw MissingPluginException("openCamera", "zantrisdk");
    };
    EXPECT_EQ(outcomeOf(sdk.openCamera(h7)),
              "MissingPluginException(No implementation found for method openCamera on channel zantrisdk)");
    EXPECT_FALSE(platform->hasPendingOpen(7));
}

TEST_F(CameraOpen, OpensOfDifferentHandlesAreIndependent) {
    channel->answers["openCamera"] = 1;
    auto first = observe(sdk.openCamera(ZnCameraHandle{1}));
    auto second = observe(sdk.openCamera(ZnCameraHandle{2}));
    ASSERT_TRUE(waitUntil([&] { return channel->answered == 2; }));
    // Handle 2 ends first and with a failure, so a mix-up with handle 1 would show in the order as
    // well as in the outcome.
    complete("camera_open_complete", 2, 3);
    ASSERT_TRUE(waitUntil([&] { return second->done; }));
    EXPECT_EQ(second->errorText(), "Exception: Failed to open camera (code: 3)");
    EXPECT_FALSE(first->done);
    complete("camera_open_complete", 1, 0);
    ASSERT_TRUE(waitUntil([&] { return first->done; }));
    EXPECT_FALSE(first->error);
}

// Closing or releasing a camera that is still opening ends its open at once instead of at the
// open's time limit; a completion arriving afterwards belongs to nothing.
TEST_F(CameraOpen, ClosingWhileOpeningEndsTheOpen) {
    for (const char* way : {"close", "release"}) {
        SCOPED_TRACE(way);
        channel->answers["openCamera"] = 1;
        channel->answers["closeCamera"] = 0;
        channel->answers["releaseCameraHandle"] = 0;
        auto open = observe(sdk.openCamera(h7));
        // Waits until the open is both registered and answered, so that the close meets an open
        // waiting for its event.
        ASSERT_TRUE(waitUntil([&] { return platform->hasPendingOpen(7) && channel->answered >= 1; }));
        auto close = observe(std::string(way) == "close" ? sdk.closeCamera(h7) : sdk.releaseCameraHandle(h7));
        // The open has to end through the close, with the error checked below, and the close
        // itself must finish too.
        ASSERT_TRUE(waitUntil([&] { return open->done && close->done; }));
        EXPECT_EQ(open->errorText(),
                  "PlatformException(OPEN_CAMERA_CLOSED, Camera was closed while opening, 7, null)");
        EXPECT_FALSE(platform->hasPendingOpen(7));
        EXPECT_EQ(complete("camera_open_complete", 7), EncodableValue());
        // The close was counted as well, so the count is cleared for the next way.
        channel->answered = 0;
    }
}

// Operations in these tests start by default and then run until an event ends them; a test that
// wants a refusal overrides the answer.
class Firmware : public BridgeTest {
protected:
    void SetUp() override {
        // Has to come first, because it creates the channel that the answers are set on.
        BridgeTest::SetUp();
        channel->answers["upgradeSensorFW"] = 1;
        channel->answers["upgradeFX3FW"] = 1;
        channel->answers["upgradeUSBFirmwareWithProgramMode"] = 1;
        channel->answers["runGmslMarginAlgo"] = 1;
    }
    // Returns once the flash has been answered and is running. The callback writes through seen,
    // so the vector must outlive the flash.
    std::shared_ptr<Observed> startSensorFlash(ZnCameraHandle handle, std::vector<int>* seen) {
        auto run =
            observe(sdk.upgradeSensorFW(handle, "/fw/sensor.bin", [seen](int p) { seen->push_back(p); }));
        // Read after the call has begun, so this counts on the answer arriving later than
        // observe() returns.
        const int before = channel->answered;
        EXPECT_TRUE(waitUntil([&] { return channel->answered > before; }));
        return run;
    }
};

TEST_F(Firmware, ProgressReachesTheCallbackUntilTheCompletion) {
    std::vector<int> seen;
    auto run = startSensorFlash(h7, &seen);
    for (int p : {0, 40, 100}) progress("sensor_upgrade_progress", 7, p);
    // No flash runs on handle 8, so 55 must not reach the callback of handle 7.
    progress("sensor_upgrade_progress", 8, 55);  // another handle
    EXPECT_TRUE(platform->hasProgressRoute(7));
    complete("sensor_upgrade_complete", 7, 0);
    ASSERT_TRUE(waitUntil([&] { return run->done; }));
    EXPECT_FALSE(run->error) << run->errorText().toStdString();
    // Sent after the completion: the route is gone, so 99 is dropped.
    progress("sensor_upgrade_progress", 7, 99);
    EXPECT_EQ(seen, (std::vector<int>{0, 40, 100}));
    EXPECT_FALSE(platform->hasProgressRoute(7));
    EXPECT_FALSE(platform->hasPendingFirmwareOperation(7));
}

TEST_F(Firmware, OneOperationPerHandle) {
    std::vector<int> first, second;
    auto run = startSensorFlash(h7, &first);
    // A different kind of firmware is refused too, since the limit is one operation for a handle,
    // not one for each kind.
    const QString refused =
        outcomeOf(sdk.upgradeFX3FW(h7, 1, "/fw/fx3.img", [&](int p) { second.push_back(p); }));
    EXPECT_EQ(refused,
              "PlatformException(FIRMWARE_OPERATION_IN_PROGRESS, A firmware operation is already running for "
              "this handle., 7, null)");
    EXPECT_EQ(channel->requests.size(), 1u) << "the refused call must not reach the plug-in";
    // The refused call must not have replaced the running flash's callback. An empty type is
    // enough here, because a flash gets its progress by handle.
    progress("", 7, 30);
    complete("sensor_upgrade_complete", 7, 0);
    ASSERT_TRUE(waitUntil([&] { return run->done; }));
    EXPECT_FALSE(run->error);
    EXPECT_EQ(first, (std::vector<int>{30}));
    EXPECT_TRUE(second.empty());

    // Another handle is not blocked.
    std::vector<int> other;
    auto parallel = startSensorFlash(ZnCameraHandle{8}, &other);
    complete("sensor_upgrade_complete", 8, 0);
    ASSERT_TRUE(waitUntil([&] { return parallel->done; }));
    EXPECT_FALSE(parallel->error);
}

// A flash whose camera is closed or released (a flash given up for its silence, the program's
// exit) ends at once instead of waiting for a completion that will not come; another handle's
// flash goes on.
TEST_F(Firmware, ClosingOrReleasingWhileFlashingEndsTheFlash) {
    channel->answers["closeCamera"] = 0;
    channel->answers["releaseCameraHandle"] = 0;
    for (const char* way : {"close", "release"}) {
        SCOPED_TRACE(way);
        std::vector<int> seen, other;
        auto run = startSensorFlash(h7, &seen);
        // A second flash on handle 8 shows that the close reaches only the camera it names.
        auto parallel = startSensorFlash(ZnCameraHandle{8}, &other);
        auto close = observe(std::string(way) == "close" ? sdk.closeCamera(h7) : sdk.releaseCameraHandle(h7));
        ASSERT_TRUE(waitUntil([&] { return run->done && close->done; }));
        EXPECT_EQ(
            run->errorText(),
            "PlatformException(FIRMWARE_OPERATION_ABANDONED, Camera was closed while flashing, 7, null)");
        EXPECT_FALSE(platform->hasPendingFirmwareOperation(7));
        EXPECT_FALSE(platform->hasProgressRoute(7));
        EXPECT_TRUE(platform->hasPendingFirmwareOperation(8));
        // Ends the flash on handle 8, which the next pass needs free to start its own.
        complete("sensor_upgrade_complete", 8, 0);
        ASSERT_TRUE(waitUntil([&] { return parallel->done; }));
        EXPECT_FALSE(parallel->error);
    }
}

TEST_F(Firmware, CompletionOfAnotherFirmwareKindDoesNotEndTheOperation) {
    std::vector<int> seen;
    auto run = startSensorFlash(h7, &seen);
    // The handle is right but the kind is not, so neither a completion nor an error may end the
    // sensor flash.
    complete("fx3_upgrade_complete", 7, 0);
    complete("usb_upgrade_with_program_mode_error", 7, std::nullopt, "wrong kind");
    // Gives a wrong ending time to show before the check.
    settle();
    EXPECT_FALSE(run->done);
    EXPECT_TRUE(platform->hasPendingFirmwareOperation(7));
    complete("sensor_upgrade_complete", 7, 0);
    ASSERT_TRUE(waitUntil([&] { return run->done; }));
    EXPECT_FALSE(run->error);
}

// One ending of a flash: the call that starts it, the event that ends it and the outcome expected.
struct FirmwareEndRow {
    const char* name;
    std::function<QCoro::Task<>(ZantriSDK&)> start;
    const char* type;
    // An empty result or error is left out of the event altogether.
    std::optional<int> result;
    std::optional<std::string> error;
    QString outcome;
};

TEST_F(Firmware, EndingsOfEachKind) {
    const ZnCameraHandle h{7};
    // The calls pass an empty progress callback, which must be accepted.
    auto sensor = [h](ZantriSDK& s) { return s.upgradeSensorFW(h, "/fw/s.bin", {}); };
    auto fx3 = [h](ZantriSDK& s) { return s.upgradeFX3FW(h, 2, "/fw/f.img", {}); };
    auto usb = [h](ZantriSDK& s) { return s.upgradeUSBFirmwareWithProgramMode(h, 2, "/fw/u.img", {}); };
    // As with opening, a missing result becomes code -2. An error event is reported by its bare
    // text, or "Unknown error" without one, and not wrapped in a PlatformException as an open
    // error is.
    const std::vector<FirmwareEndRow> rows = {
        {"sensor ok", sensor, "sensor_upgrade_complete", 0, {}, "ok"},
        {"sensor failure code",
         sensor,
         "sensor_upgrade_complete",
         3,
         {},
         "Exception: Failed to upgrade sensor firmware (code: 3)"},
        {"sensor without result",
         sensor,
         "sensor_upgrade_complete",
         {},
         {},
         "Exception: Failed to upgrade sensor firmware (code: -2)"},
        {"sensor error text", sensor, "sensor_upgrade_error", {}, "Checksum mismatch", "Checksum mismatch"},
        {"fx3 ok", fx3, "fx3_upgrade_complete", 0, {}, "ok"},
        {"fx3 failure code",
         fx3,
         "fx3_upgrade_complete",
         9,
         {},
         "Exception: Failed to upgrade FX3 firmware (code: 9)"},
        {"fx3 error without text", fx3, "fx3_upgrade_error", {}, {}, "Unknown error"},
        {"usb ok", usb, "usb_upgrade_with_program_mode_complete", 0, {}, "ok"},
        {"usb error", usb, "usb_upgrade_with_program_mode_error", {}, "Device lost", "Device lost"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The count runs on through the rows, so the wait is for an increase over this value.
        const int before = channel->answered;
        auto run = observe(row.start(sdk));
        ASSERT_TRUE(waitUntil([&] { return channel->answered > before; }));
        complete(row.type, 7, row.result, row.error);
        ASSERT_TRUE(waitUntil([&] { return run->done; }));
        EXPECT_EQ(run->error ? run->errorText() : QStringLiteral("ok"), row.outcome);
        // The next row uses handle 7 again and would be refused if this operation were still
        // registered.
        EXPECT_FALSE(platform->hasPendingFirmwareOperation(7));
        EXPECT_FALSE(platform->hasProgressRoute(7));
    }
}

TEST_F(Firmware, RefusedStartEndsAtOnceAndFreesTheHandle) {
    channel->answers["upgradeSensorFW"] = 6;
    EXPECT_EQ(outcomeOf(sdk.upgradeSensorFW(h7, "/fw/s.bin", {})),
              "Exception: Failed to upgrade sensor firmware (code: 6)");
    EXPECT_FALSE(platform->hasPendingFirmwareOperation(7));
    EXPECT_FALSE(platform->hasProgressRoute(7));
    // A late completion for the refused start is ignored.
    complete("sensor_upgrade_complete", 7, 0);
    channel->answers["upgradeSensorFW"] = i32(0);
    // Needs no event: an answer of 0 ends the flash with success at once. It also shows that the
    // refusal left the handle free.
    EXPECT_EQ(outcomeOf(sdk.upgradeSensorFW(h7, "/fw/s.bin", {})), "ok");
}

TEST_F(Firmware, LinkMarginRunGetsTypeRoutedProgressAndTheWholeCompletion) {
    std::vector<int> gmsl, flash;
    EncodableMap result;
    // storeInto() puts the run's result into the local map, so that observe() can follow the run
    // and the map can be compared afterwards.
    auto run = observe(storeInto(sdk.runGmslMarginAlgo(h7, 3, [&](int p) { gmsl.push_back(p); }), &result));
    auto fw = startSensorFlash(ZnCameraHandle{9}, &flash);
    ASSERT_TRUE(waitUntil([&] { return channel->answered == 2; }));
    progress("gmsl_margin_progress", -1, 20);
    progress("gmsl_margin_progress", 9,
             21);  // link-margin progress goes by type, even naming a flashed handle
    // Handle 5 has no operation at all, yet 60 arrives, since the type alone decides.
    progress("gmsl_margin_progress", 5, 60);
    // Neither a flash on -1 nor a route for this type exists, so 70 is dropped.
    progress("other_progress", -1, 70);
    const EncodableMap completion{{"type", "gmsl_margin_complete"},
                                  {"handleId", 7},
                                  {"result", 0},
                                  {"forward", EncodableList{1, 2}},
                                  {"reverse", EncodableList{3}}};
    channel->deliver("onOperationComplete", completion);
    ASSERT_TRUE(waitUntil([&] { return run->done; }));
    ASSERT_FALSE(run->error) << run->errorText().toStdString();
    // The caller gets the event's whole map, with the forward and reverse lists and the type, not
    // just the result code.
    EXPECT_EQ(result, completion);
    EXPECT_EQ(gmsl, (std::vector<int>{20, 21, 60}));
    EXPECT_TRUE(flash.empty());
    EXPECT_FALSE(platform->hasProgressRoute(QStringLiteral("gmsl_margin_progress")));
    EXPECT_FALSE(platform->hasPendingGmslRun(7));
    // Ends the flash on handle 9 before the test returns, because its callback writes to a local
    // vector.
    complete("sensor_upgrade_complete", 9, 0);
    ASSERT_TRUE(waitUntil([&] { return fw->done; }));
}

TEST_F(Firmware, LinkMarginFailures) {
    // For a link-margin run 0 means that it did not start, whereas for an open or a flash it means
    // success.
    channel->answers["runGmslMarginAlgo"] = i32(0);
    try {
        await(sdk.runGmslMarginAlgo(h7, 1, {}));
        FAIL() << "no error";
    } catch (const ChannelPlatformException& e) {
        EXPECT_EQ(e.code(), "GMSL_MARGIN_START_FAILED");
        // The details carry the raw answer, which the error code does not tell.
        EXPECT_EQ(e.detailsValue(), i32(0));
    }
    EXPECT_FALSE(platform->hasPendingGmslRun(7));
    EXPECT_FALSE(platform->hasProgressRoute(QStringLiteral("gmsl_margin_progress")));

    channel->answers["runGmslMarginAlgo"] = 1;
    EncodableMap ignored;
    // A new run on the same handle also shows that the failed start left nothing behind.
    auto run = observe(storeInto(sdk.runGmslMarginAlgo(h7, 1, {}), &ignored));
    // The failed start was answered as well, so this run's answer is the second.
    ASSERT_TRUE(waitUntil([&] { return channel->answered == 2; }));
    complete("gmsl_margin_error", 7, std::nullopt, "Link lost");
    ASSERT_TRUE(waitUntil([&] { return run->done; }));
    EXPECT_EQ(run->errorText(), "PlatformException(GMSL_MARGIN_ERROR, Link lost, 7, null)");
    EXPECT_FALSE(platform->hasProgressRoute(QStringLiteral("gmsl_margin_progress")));
}

// Where one progress call lands while a flash runs on handle 7, another on the synthetic handle -2
// and a link-margin run is in progress.
TEST_F(Firmware, ProgressRoutingByHandleSignAndType) {
    std::vector<int> real, synthetic, gmsl;
    auto onReal = startSensorFlash(h7, &real);
    // A negative handle can carry a flash like a positive one, and its progress must find it.
    auto onSynthetic = observe(
        sdk.upgradeFX3FW(ZnCameraHandle{-2}, 1, "/fw/boot.img", [&](int p) { synthetic.push_back(p); }));
    EncodableMap marginResult;
    auto margin = observe(storeInto(
        sdk.runGmslMarginAlgo(ZnCameraHandle{4}, 1, [&](int p) { gmsl.push_back(p); }), &marginResult));
    // The three operations must be running before the progress calls, or their routes would not be
    // there yet.
    ASSERT_TRUE(waitUntil([&] { return channel->answered == 3; }));
    const struct {
        const char* type;
        int handle;
        int value;
    } calls[] = {
        {"sensor_upgrade_progress", 7, 10},  // positive handle: its flash
        {"fx3_upgrade_progress", -2, 20},    // negative handle: its flash too
        {"gmsl_margin_progress", -1, 30},    // link margin by type
        {"gmsl_margin_progress", -2, 31},    // by type even when the handle has a flash
        {"fx3_upgrade_progress", -1, 40},    // no flash on -1 and no such type: dropped
        {"", 7, 50},                         // the type does not matter to a flash
    };
    // Type decides first for link-margin progress, then the handle decides for flashes. So 31 goes
    // to the margin run although -2 has a flash, and 40 goes nowhere.
    for (const auto& c : calls) progress(c.type, c.handle, c.value);
    complete("sensor_upgrade_complete", 7, 0);
    complete("fx3_upgrade_complete", -2, 0);
    channel->deliver("onOperationComplete",
                     EncodableMap{{"type", "gmsl_margin_complete"}, {"handleId", 4}, {"result", 0}});
    ASSERT_TRUE(waitUntil([&] { return onReal->done && onSynthetic->done && margin->done; }));
    EXPECT_FALSE(onSynthetic->error) << onSynthetic->errorText().toStdString();
    EXPECT_EQ(real, (std::vector<int>{10, 50}));
    EXPECT_EQ(synthetic, (std::vector<int>{20}));
    EXPECT_EQ(gmsl, (std::vector<int>{30, 31}));
    // The route of a negative handle is removed on completion too.
    EXPECT_FALSE(platform->hasProgressRoute(-2));
}

}  // namespace
}  // namespace zv::test
