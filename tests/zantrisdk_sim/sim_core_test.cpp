/*
 * Drives the simulated camera SDK by method name with JSON arguments and checks its replies,
 * callbacks and stream state. Quick methods answer with their result or an error code. Opening,
 * flashing and link margin runs answer 1 for started and report their end later through a
 * callback, which the tests wait for in recorder_ before relying on the outcome. start() comes
 * before the first call and takes the scenario, so timing and cameras have to be settled by then.
 * The value helper gives the answer itself, while call gives the whole reply with its error code
 * and message.
 */
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include <QFile>
#include <QTemporaryDir>

#include "sim_fixture.h"
#include "support/test_support.h"

namespace zantrisim::test {
namespace {

// Returns the full path of the written file. The stream is a temporary destroyed at the end of its
// statement, so the content is flushed and the file closed before a caller passes the path on. The
// directory object has to outlive any use of the path, because QTemporaryDir removes its content
// when destroyed.
std::string writeFile(const QTemporaryDir& dir, const std::string& name, const std::string& content) {
    const std::string path = dir.path().toStdString() + "/" + name;
    std::ofstream(path) << content;
    return path;
}

using Sdk = SimFixture;

TEST_F(Sdk, DiscoveryListsTheBuiltInCamerasAsNameAndDevicePath) {
    start();
    const Json list = value("discoverCameraDevices");
    ASSERT_EQ(list.size(), 6u);
    std::set<std::string> paths;
    for (const Json& entry : list) {
        const std::string text = entry.get<std::string>();
        // An entry reads "name (/dev/...)". Searching from the end finds the bracket of the path
        // even if the name contains brackets itself.
        const auto open = text.rfind(" (");
        // Without this stop, npos + 2 would wrap round to 1 and the checks below would look at the
        // wrong part of the text.
        ASSERT_NE(open, std::string::npos) << text;
        EXPECT_EQ(text.back(), ')') << text;
        EXPECT_EQ(text.substr(open + 2, 5), "/dev/") << text;
        paths.insert(text.substr(open + 2));
    }
    EXPECT_EQ(paths.size(), 6u) << "device paths are identities and must differ";
    for (const char* marker : {"0822", "KROB", "UnknownBoot", "GM2"}) EXPECT_GE(indexOf(marker), 0) << marker;

    std::set<std::string> interfaces;
    // Positions in the discovery list are the indices initializeCameraDevice takes. Both interface
    // types have to occur among the built-in cameras, and no third one.
    for (size_t i = 0; i < list.size(); ++i) {
        const int h = value("initializeCameraDevice", static_cast<int>(i)).get<int>();
        interfaces.insert(value("getDeviceInterfaceType", h).get<std::string>());
    }
    EXPECT_EQ(interfaces, (std::set<std::string>{"USB", "MIPI_CSI2"}));
}

TEST_F(Sdk, InitialiseGivesDistinctHandlesAndNegativeCodesForBadIndices) {
    start();
    const int a = value("initializeCameraDevice", 0).get<int>();
    const int b = value("initializeCameraDevice", 0).get<int>();
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
    EXPECT_NE(a, b);
    // Six cameras have indices 0 to 5, so 6 is the first past the end. A bad index is an ordinary
    // negative answer, whereas an argument of the wrong type, the text "0", fails the call itself
    // with an error code.
    EXPECT_LT(value("initializeCameraDevice", 6).get<int>(), 0);
    EXPECT_LT(value("initializeCameraDevice", -1).get<int>(), 0);
    EXPECT_EQ(call("initializeCameraDevice", "0").errorCode, "INVALID_ARGUMENT");

    EXPECT_EQ(value("releaseCameraHandle", a), 0);
    EXPECT_EQ(value("releaseCameraHandle", a), code::invalidHandle) << "a released handle is gone";
    EXPECT_EQ(value("getDeviceName", a), nullptr) << "queries on unknown handles answer nothing";
}

TEST_F(Sdk, OpenAnswersStartedThenCompletesAndOnlyThenStreams) {
    start();
    const int h = value("initializeCameraDevice", indexOf("HZC")).get<int>();
    // The order matters: streaming before opening gives notOpen, openCamera answers 1 for started,
    // and startStreaming is expected to succeed after the completion callback. Without the wait,
    // the next call would race against the opening.
    EXPECT_EQ(value("startStreaming", h), code::notOpen);
    EXPECT_EQ(value("openCamera", h), 1);
    auto done = recorder_.waitForCompletion("camera_open_complete", h);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->args.at("result"), 0);
    EXPECT_EQ(value("startStreaming", h), 0);
    auto view = sdk_->streamView(h);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->streaming);
    EXPECT_EQ(value("closeCamera", h), 0);
    EXPECT_FALSE(sdk_->streamView(h)->streaming) << "closing ends streaming";
}

TEST_F(Sdk, FormatsAreListedAndSelectedByPosition) {
    start();
    const int h = openedHandle("HZC");
    const Json formats = value("getFormatList", h);
    ASSERT_FALSE(formats.empty());
    for (const Json& f : formats) {
        for (const char* key : {"mediatypeIdx", "width", "height", "framerate", "format"}) {
            EXPECT_TRUE(f.at(key).is_number_integer()) << key;
        }
    }
    // The second argument is a position in the list just read: 2 selects formats[2], and the
    // list's size, one past the last position, is refused.
    EXPECT_EQ(value("setFormat", Json::array({h, 2})), 0);
    const auto view = sdk_->streamView(h);
    ASSERT_TRUE(view && view->format);
    EXPECT_EQ(view->format->width, formats[2].at("width").get<int>());
    EXPECT_EQ(view->format->format, formats[2].at("format").get<int>());
    EXPECT_EQ(value("setFormat", Json::array({h, static_cast<int>(formats.size())})), code::invalidArgument);

    // A camera can be open and still have nothing to stream: this one lists no formats, and
    // starting it gives unsupported rather than notOpen.
    const int boot = openedHandle("UnknownBoot");
    EXPECT_EQ(value("getFormatList", boot), Json::array());
    EXPECT_EQ(value("startStreaming", boot), code::unsupported);
}

TEST_F(Sdk, PropertiesKeepValuesWithinTheirRanges) {
    start();
    const int h = openedHandle("HZC");
    // Arguments are handle and property, then value and flag when setting; flag 1 asks for
    // automatic mode. In the order of ZnUvcImageProperties, property 0 is brightness, 12 roll and
    // 14 exposure.
    const Json range = value("getUVCImageProcessingRange", Json::array({h, 0}));
    const int max = range.at("max").get<int>();
    EXPECT_EQ(value("setUVCImageProcessing", Json::array({h, 0, max, 0})), 0);
    EXPECT_EQ(value("getUVCImageProcessing", Json::array({h, 0})), (Json{{"value", max}, {"flag", 0}}));
    // One above the maximum is refused, not clamped.
    EXPECT_EQ(value("setUVCImageProcessing", Json::array({h, 0, max + 1, 0})), code::invalidArgument);
    EXPECT_EQ(value("setUVCImageProcessing", Json::array({h, 0, 0, 1})), code::unsupported)
        << "brightness has no automatic mode";
    EXPECT_EQ(value("setUVCImageProcessing", Json::array({h, 14, 200, 0})), 0);
    EXPECT_EQ(value("getUVCImageProcessing", Json::array({h, 14})).at("flag"), 0);
    const SimReply missing = call("getUVCImageProcessing", Json::array({h, 12}));
    EXPECT_EQ(missing.errorCode, "UNSUPPORTED_PROPERTY");
    EXPECT_NE(missing.errorMessage.find("cannot support this function"), std::string::npos)
        << "the maker's SDK words a missing property this way: " << missing.errorMessage;
    EXPECT_EQ(value("resetUVC", h), 0);
    EXPECT_EQ(value("getUVCImageProcessing", Json::array({h, 0})).at("value"), range.at("default"));

    const Json ispRange = value("getISPImageProcessingRange", Json::array({h, 2}));
    EXPECT_EQ(value("setISPImageProcessing", Json::array({h, 2, ispRange.at("max").get<int>()})), 0);
    EXPECT_EQ(value("setISPImageProcessingDefault", Json::array({h})), 0);
    EXPECT_EQ(value("getISPImageProcessing", Json::array({h, 2})).at("value"), ispRange.at("default"));

    // In the order of ZnIspImageProperties 26 is ehdrRatioMax. The same query succeeds or fails
    // depending on the camera behind the handle.
    const int ehdr = openedHandle("0822");
    EXPECT_EQ(value("getISPImageProcessingRange", Json::array({ehdr, 26})).at("max"), 128);
    EXPECT_EQ(call("getISPImageProcessingRange", Json::array({h, 26})).errorCode, "UNSUPPORTED_PROPERTY")
        << "eHDR properties belong to the eHDR camera only";
}

TEST_F(Sdk, SensorImageForAnotherMcuAndSyntheticHandleWithoutBootLoader) {
    start();
    QTemporaryDir dir;
    const std::string nxp =
        writeFile(dir, "nxp.bin", "ZVFW1 kind=sensor version=2.0.0 mcu=NXP product=HZC\nfw");
    const int h = openedHandle("HZC");  // a TI board
    // The header is well formed, so the call answers 1 and the mismatch shows up only in the later
    // error callback. The version read afterwards has to be the old one.
    EXPECT_EQ(value("upgradeSensorFW", Json::array({h, nxp})), 1);
    auto refused = recorder_.waitForCompletion("sensor_upgrade_error", h);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->args.at("error"), "MCU mismatch");
    EXPECT_EQ(value("getSensorFirmwareVersion", Json::array({h})), "1.0.9") << "nothing was written";
    // No boot loader on the bus: a made-up handle reaches no device.
    const std::string uvc =
        writeFile(dir, "uvc.img", "ZVFW1 kind=uvc version=3.0.0 mcu=none product=HZC\nfw");
    EXPECT_EQ(value("upgradeFX3FW", Json::array({-1, 3, uvc})), code::deviceGone);
}

TEST_F(Sdk, LiveExposureAndGainMoveOnlyWhileAutomatic) {
    start();
    const int h = openedHandle("AR0830");
    // Reads a value six times and returns the distinct results: more than one means that it moves,
    // exactly one that it is fixed.
    const auto readings = [&](const char* method) {
        std::set<int> seen;
        for (int i = 0; i < 6; ++i) seen.insert(value(method, Json::array({h})).get<int>());
        return seen;
    };
    ASSERT_EQ(value("setISPImageProcessing", Json::array({h, 5, 1})), 0);  // auto exposure
    EXPECT_GT(readings("getCurrentExposure").size(), 1u);
    EXPECT_EQ(readings("getCurrentGain").size(), 1u) << "gain is fixed unless the mode is AGC";
    ASSERT_EQ(value("setISPImageProcessing", Json::array({h, 5, 2})), 0);
    EXPECT_GT(readings("getCurrentGain").size(), 1u);
    // Manual mode is set before the exposure time (property 6). Six readings that all give 1234
    // show that nothing of the automatic movement is left.
    ASSERT_EQ(value("setISPImageProcessing", Json::array({h, 5, 0})), 0);
    ASSERT_EQ(value("setISPImageProcessing", Json::array({h, 6, 1234})), 0);
    EXPECT_EQ(readings("getCurrentExposure"), (std::set<int>{1234}));
}

TEST_F(Sdk, SensorFlashReportsProgressToHundredThenCompletes) {
    start();
    QTemporaryDir dir;
    const std::string fw =
        writeFile(dir, "sensor.bin", "ZVFW1 kind=sensor version=7.7.7 mcu=TI product=HZC\nfirmware");
    const int h = openedHandle("HZC");
    EXPECT_EQ(value("upgradeSensorFW", Json::array({h, fw})), 1);
    // This has to follow at once, while the first flash still runs; once that has completed, the
    // camera is free again and busy would no longer be the answer.
    EXPECT_EQ(value("upgradeFX3FW", Json::array({h, 0, fw})), code::busy) << "one flash at a time per camera";
    auto done = recorder_.waitForCompletion("sensor_upgrade_complete", h);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->args.at("result"), 0);
    std::vector<int> progress;
    // The recorder holds calls of several kinds, so they are filtered by method and handle.
    // Reading them after the completion lets all steps come in first, and comparing the exact list
    // rules out repeated or missing ones.
    for (const auto& c : recorder_.calls()) {
        if (c.method == "onProgressUpdate" && c.args.at("handleId") == h)
            progress.push_back(c.args.at("progress").get<int>());
    }
    EXPECT_EQ(progress, (std::vector<int>{0, 25, 50, 75, 100}));
    EXPECT_EQ(value("upgradeSensorFW", Json::array({h, dir.path().toStdString() + "/missing.bin"})),
              code::invalidArgument);
    EXPECT_EQ(value("getSensorFirmwareVersion", Json::array({h})), "7.7.7") << "the image header's version";
    // The kind in the header decides: the call is accepted with 1, but a sensor image sent to the
    // bridge ends in an error callback and the bridge keeps version 2.1.4.
    EXPECT_EQ(value("upgradeUSBFirmwareWithProgramMode", Json::array({h, 1, fw})), 1)
        << "free again after completion";
    auto refused = recorder_.waitForCompletion("usb_upgrade_with_program_mode_error", h);
    ASSERT_TRUE(refused) << "a sensor image never goes into the USB bridge";
    EXPECT_EQ(value("getUSBFirmwareVersion", Json::array({h})), "2.1.4");
    const std::string bare = writeFile(dir, "bare.bin", "no header");
    EXPECT_EQ(value("upgradeSensorFW", Json::array({h, bare})), 1);
    EXPECT_TRUE(recorder_.waitForCompletion("sensor_upgrade_error", h))
        << "an image without header is refused";
}

// Only the first line of an image is its header, and only so long: an image of any size without a
// line break (a raw bridge image picked by mistake) is refused, not read into memory whole.
TEST_F(Sdk, FirmwareImageHeadersAreReadFromTheirBoundedFirstLineOnly) {
    start();
    QTemporaryDir dir;
    const std::string header = "ZVFW1 kind=sensor version=4.2.0 mcu=TI product=HZC";
    // As many blanks as the whole limit, so header plus blanks exceeds it whatever the header's
    // length, and the line break lies out of reach.
    const std::string farBody = std::string(kImageHeaderBytes, ' ');
    struct Case {
        const char* what;
        std::string content;
        qint64 sparseSize;  // grown to this size with zero bytes after the content; 0 keeps it
        bool accepted;
    };
    // The second case has no line break either but is accepted, because the file ends within the
    // limit. The last one starts with the same header and differs only in size: 64 << 20 is
    // 67108864 bytes, with zeros and no line break after the header.
    const std::vector<Case> cases{
        {"header line then body", header + "\nbody", 0, true},
        {"short file ending in the header without a line break", header, 0, true},
        {"header line running past the limit", header + farBody + "\nbody", 0, false},
        {"64 MiB without a line break", header, qint64{64} << 20, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = writeFile(dir, "image" + std::to_string(n++) + ".bin", c.content);
        if (c.sparseSize > 0)
            ASSERT_TRUE(QFile::resize(QString::fromStdString(path), c.sparseSize)) << c.what;
        // The wait below asks for this round's handle, which keeps the ends of earlier rounds from
        // being taken for this one. That holds as long as released handles aren't given out again.
        const int h = openedHandle("HZC");
        ASSERT_EQ(value("upgradeSensorFW", Json::array({h, path})), 1) << c.what;
        // Waits for either end, since waiting for the expected one alone would turn a wrong
        // outcome into a bare timeout. Searching with rfind at position 0 tests for the prefix,
        // which fits both sensor_upgrade_complete and sensor_upgrade_error. The defaults -99 and
        // empty text make calls without these keys fail to match instead of throwing.
        const auto end = recorder_.waitFor([&](const CallbackRecorder::Call& call) {
            return call.method == "onOperationComplete" && call.args.value("handleId", -99) == h &&
                   call.args.value("type", std::string()).rfind("sensor_upgrade", 0) == 0;
        });
        ASSERT_TRUE(end) << c.what;
        EXPECT_EQ(end->args.at("type"), c.accepted ? "sensor_upgrade_complete" : "sensor_upgrade_error")
            << c.what;
        if (c.accepted) EXPECT_EQ(value("getSensorFirmwareVersion", Json::array({h})), "4.2.0") << c.what;
        value("releaseCameraHandle", Json::array({h}));
    }
}

TEST_F(Sdk, ProgramModeFlashReenumeratesTheCameraAndStalesItsHandles) {
    QTemporaryDir dir;
    const std::string log = dir.path().toStdString() + "/writes.jsonl";
    SimScenario scenario = fastDefault();
    // The camera has to stay away long enough for the checks after the flash to see it missing. A
    // much shorter time could let it return before the list is read.
    scenario.timing.reenumerateMs = 150;
    scenario.writeLog = log;
    start(scenario);
    const std::string fw =
        writeFile(dir, "bridge.img", "ZVFW1 kind=uvc version=3.0.0 mcu=TI product=HZC\nimage");
    const int h = openedHandle("HZC");
    EXPECT_EQ(value("upgradeUSBFirmwareWithProgramMode", Json::array({h, 3, fw})), 1);
    ASSERT_TRUE(recorder_.waitForCompletion("usb_upgrade_with_program_mode_complete", h));
    // The two methods report a gone device differently: the version query answers null, the speed
    // query a code.
    EXPECT_EQ(value("getUSBFirmwareVersion", Json::array({h})), nullptr) << "old handles answer as gone";
    EXPECT_EQ(value("getUSBDeviceSpeed", Json::array({h})), code::deviceGone);
    // This has to run within the 150 ms, before the camera is listed again.
    Json listed = value("discoverCameraDevices", nullptr);
    for (const Json& entry : listed)
        EXPECT_EQ(entry.get<std::string>().find("/dev/video0"), std::string::npos);
    // Back once the re-enumeration (150 ms) is over.
    zv::test::waitUntil(
        [&] {
            // Each poll renews listed, which the lambda captures by reference, so the checks after
            // the wait see the last answer. The camera has to be first in the list again, not
            // merely present.
            listed = value("discoverCameraDevices", nullptr);
            return !listed.empty() &&
                   listed.front().get<std::string>().find("/dev/video0") != std::string::npos;
        },
        5000);
    ASSERT_FALSE(listed.empty());
    EXPECT_NE(listed.front().get<std::string>().find("/dev/video0"), std::string::npos)
        << "back at its place";
    const int fresh = openedHandle("HZC");
    EXPECT_EQ(value("getUSBFirmwareVersion", Json::array({fresh})), "3.0.0");

    std::ifstream in(log);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    const Json entry = Json::parse(line);
    EXPECT_EQ(entry.at("target"), "usb_upgrade_with_program_mode");
    EXPECT_EQ(entry.at("devicePath"), "/dev/video0");
    EXPECT_EQ(entry.at("camera"), "HZC-AR0234-C");
    // sha256 of the bytes written above
    EXPECT_EQ(entry.at("sha256").get<std::string>().size(), 64u);
}

TEST_F(Sdk, LinkMarginRunsOnGmslCamerasOnly) {
    start();
    const int gmsl = openedHandle("GM2");
    EXPECT_EQ(value("runGmslMarginAlgo", Json::array({gmsl, 2})), 1);
    auto done = recorder_.waitForCompletion("gmsl_margin_complete", gmsl);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->args.at("result"), 0);
    // Unconfigured cameras pass the application's thresholds (forward 150, reverse 90 mV).
    EXPECT_GE(done->args.at("forward").get<int>(), 150);
    EXPECT_GE(done->args.at("reverse").get<int>(), 90);
    const auto progress = recorder_.ofType("onProgressUpdate", "gmsl_margin_progress");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().at("progress"), 100);

    const int usb = openedHandle("HZC");
    // A camera without GMSL is refused as unsupported even with an argument that is accepted
    // elsewhere, while 0 is an invalid argument on a camera that can run the test.
    EXPECT_EQ(value("runGmslMarginAlgo", Json::array({usb, 1})), code::unsupported);
    EXPECT_EQ(value("runGmslMarginAlgo", Json::array({gmsl, 0})), code::invalidArgument);
}

TEST_F(Sdk, LinkMarginReportsTheCamerasConfiguredMargins) {
    // Camera A's reverse margin of 40 is below the application's 90 mV, yet its run ends with
    // result 0: the simulator reports the numbers and doesn't judge them. Camera B's result of -3
    // marks a failed run, so its configured 200 is reported as 0.
    const Json scenario = Json::parse(R"({"timing": {"openMs": 5, "marginRunMs": 5}, "cameras": [
        {"name": "GM2-A", "devicePath": "/dev/video1", "interface": "MIPI_CSI2", "gmsl": true,
         "gmslMargin": {"forward": 200, "reverse": 40}},
        {"name": "GM2-B", "devicePath": "/dev/video3", "interface": "MIPI_CSI2", "gmsl": true,
         "gmslMargin": {"forward": 200, "reverse": 120, "result": -3}}]})");
    start(SimScenario::fromJson(scenario));
    const int a = openedHandle("GM2-A");
    const int b = openedHandle("GM2-B");
    EXPECT_EQ(value("runGmslMarginAlgo", Json::array({a, 1})), 1);
    auto doneA = recorder_.waitForCompletion("gmsl_margin_complete", a);
    ASSERT_TRUE(doneA);
    EXPECT_EQ(doneA->args.at("result"), 0);
    EXPECT_EQ(doneA->args.at("forward"), 200);
    EXPECT_EQ(doneA->args.at("reverse"), 40);
    EXPECT_EQ(value("runGmslMarginAlgo", Json::array({b, 1})), 1);
    auto doneB = recorder_.waitForCompletion("gmsl_margin_complete", b);
    ASSERT_TRUE(doneB);
    EXPECT_EQ(doneB->args.at("result"), -3);
    EXPECT_EQ(doneB->args.at("forward"), 0) << "a failed run reports no margin";

    // The misspelt key "forwards" has to stop the scenario from loading. If it were ignored, the
    // camera would run without the margin meant for it and a test could pass for the wrong reason.
    const Json misspelt = Json::parse(R"({"cameras": [{"name": "G", "devicePath": "/dev/video1",
        "gmslMargin": {"forwards": 1}}]})");
    EXPECT_THROW(SimScenario::fromJson(misspelt), ScenarioError);
}

TEST_F(Sdk, ImuSamplesAreUnitQuaternionsThatMoveOnceEnabled) {
    start();
    const int plain = openedHandle("HZC");
    EXPECT_EQ(value("getISPUData", Json{{"handleId", plain}}), nullptr);
    EXPECT_EQ(value("enableIMUMode", Json{{"handleId", plain}, {"mode", 1}}), code::unsupported);

    const int imu = openedHandle("KROB");
    EXPECT_EQ(value("getISPUData", Json{{"handleId", imu}}).at("w"), 1.0);
    ASSERT_EQ(value("enableIMUMode", Json{{"handleId", imu}, {"mode", 1}}), 0);
    std::set<double> yaws;
    // The squares of x, y, z and w have to add up to 1, with 1e-9 allowed for rounding. The yaws
    // go into a set, so a size of 4 means that no reading repeated an earlier one.
    for (int i = 0; i < 4; ++i) {
        const Json s = value("getISPUData", Json{{"handleId", imu}});
        const double x = s.at("x"), y = s.at("y"), z = s.at("z"), w = s.at("w");
        EXPECT_NEAR(x * x + y * y + z * z + w * w, 1.0, 1e-9);
        yaws.insert(s.at("yaw").get<double>());
    }
    EXPECT_EQ(yaws.size(), 4u);
}

TEST_F(Sdk, RegistersRoundTripAndRejectBadAddresses) {
    start();
    const int h = openedHandle("HZC");
    EXPECT_EQ(value("ap1302I2CRead", Json{{"handleId", h}, {"regAddr", 0}}),
              (Json{{"result", 0}, {"data", 0x0265}}));
    EXPECT_EQ(value("ap1302I2CWrite", Json{{"handleId", h}, {"regAddr", 0x1000}, {"data", 0x00AB}}), 0);
    EXPECT_EQ(value("ap1302I2CRead", Json{{"handleId", h}, {"regAddr", 0x1000}}).at("data"), 0x00AB);
    // 0x10000 is one past the largest 16-bit address, 0xFFFF.
    EXPECT_EQ(value("ap1302I2CWrite", Json{{"handleId", h}, {"regAddr", 0x10000}, {"data", 1}}),
              code::invalidArgument);

    EXPECT_EQ(
        value("sensorRegisterWrite", Json{{"handleId", h}, {"sid", 1}, {"addr", 0x3012}, {"data", 0x0100}}),
        0);
    EXPECT_EQ(value("sensorRegisterRead", Json{{"handleId", h}, {"sid", 1}, {"addr", 0x3012}}).at("data"),
              0x0100);
    EXPECT_EQ(value("sensorRegisterRead", Json{{"handleId", h}, {"sid", 2}, {"addr", 0x3012}}).at("data"), 0)
        << "registers are kept per sensor id";

    // The bytes go to consecutive addresses, 0x12 to 0x0100 and 0x34 to 0x0101. The read starts at
    // 0x0101, so it gives 0x34 and then 0 for 0x0102, which this test never writes.
    const Json write{{"handleId", h},     {"slvAddr", 0x36}, {"regLen", 2},
                     {"regAddr", 0x0100}, {"dataLen", 2},    {"data", {0x12, 0x34}}};
    EXPECT_EQ(value("genericI2CWrite", write), 0);
    const Json read{{"handleId", h}, {"slvAddr", 0x36}, {"regLen", 2}, {"regAddr", 0x0101}, {"dataLen", 2}};
    EXPECT_EQ(value("genericI2CRead", read), (Json{{"result", 0}, {"data", {0x34, 0}}}));
    Json badLength = write;
    badLength["dataLen"] = 3;
    EXPECT_EQ(value("genericI2CWrite", badLength), code::invalidArgument);
    Json badRegLen = read;
    badRegLen["regLen"] = 3;
    // A read carries its code in the result field, whereas a write answers with the bare code. A
    // call that lacks its arguments is an error reply instead.
    EXPECT_EQ(value("genericI2CRead", badRegLen).at("result"), code::invalidArgument);
    EXPECT_EQ(call("genericI2CWrite", Json{{"handleId", h}}).errorCode, "INVALID_ARGUMENT");
}

TEST_F(Sdk, RouteFilesAreReadWithYamlAndChecked) {
    start();
    QTemporaryDir dir;
    struct Case {
        const char* name;
        std::string content;
        int expected;
    };
    // The code tells how a file fails: one that can't be parsed gives invalidHandle, like the
    // absent file below, and one that parses but lacks routes or a sink gives invalidArgument. The
    // good file mixes YAML's block and flow styles.
    const std::vector<Case> cases{
        {"good.yaml",
         "routes:\n  - source: \"ser0:0\"\n    sink: \"csi0:0\"\n  - {source: ser1, sink: csi1}\n", 0},
        {"broken.yaml", "routes: [source: a\n", code::invalidHandle},
        {"noroutes.yaml", "links: []\n", code::invalidArgument},
        {"nosink.yaml", "routes:\n  - source: ser0\n", code::invalidArgument},
    };
    for (const Case& c : cases) {
        const std::string path = writeFile(dir, c.name, c.content);
        EXPECT_EQ(value("setYamlRoutes", Json{{"yamlPath", path}}), c.expected) << c.name;
    }
    EXPECT_EQ(value("setYamlRoutes", Json{{"yamlPath", dir.path().toStdString() + "/absent.yaml"}}),
              code::invalidHandle);
    EXPECT_EQ(value("resetActiveRoutes"), 0);
}

TEST_F(Sdk, ProfilesLoadActivateAndSaveOnSensor) {
    start();
    const int h = openedHandle("HZC");
    EXPECT_EQ(value("activateProfileImageProcessing", h), code::notOpen) << "nothing loaded yet";
    Json profile = Json::parse(value("getOSPProfileConfig", h).get<std::string>());
    EXPECT_EQ(profile.at("ProductName"), "HZC-AR0234-C");
    profile["ProfileName"] = "Bright";
    profile["ISPProfiles"]["Brightness"] = 7;
    profile["UVCProfiles"]["Brightness"] = 9999;  // out of range: skipped
    EXPECT_EQ(value("loadProfileConfig", Json::array({h, "not json"})), code::invalidArgument);
    ASSERT_EQ(value("loadProfileConfig", Json::array({h, profile.dump()})), 0);
    ASSERT_EQ(value("activateProfileImageProcessing", h), 0);
    // The out-of-range UVC value doesn't spoil the rest of the profile: ISP brightness becomes 7
    // while UVC brightness reads 0.
    EXPECT_EQ(value("getISPImageProcessing", Json::array({h, 0})).at("value"), 7);
    EXPECT_EQ(value("getUVCImageProcessing", Json::array({h, 0})).at("value"), 0);

    // Flag 2 (enabledAndSave) stores the values in force at this moment, with brightness at 7. The
    // later change to 3 affects only the running camera, so the profile read back still says 7.
    EXPECT_EQ(value("setOSPProfileFlag", Json::array({h, 2})), 0);
    EXPECT_EQ(value("getOSPProfileFlag", h), 2);
    // Saved: what the camera runs now, kept when its values change afterwards.
    ASSERT_EQ(value("setISPImageProcessing", Json::array({h, 0, 3})), 0);
    const Json saved = Json::parse(value("getOSPProfileConfig", h).get<std::string>());
    EXPECT_EQ(saved.at("ISPProfiles").at("Brightness"), 7);
    EXPECT_EQ(saved.at("ProductName"), "HZC-AR0234-C");
    EXPECT_EQ(value("setOSPProfileFlag", Json::array({h, 3})), code::invalidArgument);
}

TEST_F(Sdk, SdkLogLinesFollowTheLogLevel) {
    start();
    QTemporaryDir dir;
    ASSERT_EQ(value("setLogLevel", 4), 0);  // errors only
    // The good file is loaded first and the absent one second. If the good load logged anything
    // below level 4, that line would come first and fail the level check.
    value("setYamlRoutes", Json{{"yamlPath", writeFile(dir, "ok.yaml", "routes: [{source: a, sink: b}]\n")}});
    value("setYamlRoutes", Json{{"yamlPath", dir.path().toStdString() + "/gone.yaml"}});
    auto line = recorder_.waitFor([](const auto& c) { return c.method == "onSdkLog"; });
    ASSERT_TRUE(line);
    EXPECT_EQ(line->args.at("level"), 4);
    EXPECT_NE(line->args.at("message").get<std::string>().find("gone.yaml"), std::string::npos);
    for (const auto& c : recorder_.calls()) {
        if (c.method == "onSdkLog") {
            EXPECT_GE(c.args.at("level").get<int>(), 4) << c.args.dump();
        }
    }
    EXPECT_EQ(value("setLogLevel", 7), code::invalidArgument);
}

}  // namespace
}  // namespace zantrisim::test
