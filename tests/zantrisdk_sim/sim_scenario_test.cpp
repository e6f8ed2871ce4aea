/*
 * Drives the simulated SDK the way the application does, by method name and JSON arguments, and
 * checks the replies. A test builds or takes a scenario, starts the SDK through the SimFixture
 * base, obtains a camera handle and sends calls. Work that finishes later, such as opening or
 * flashing, answers its call at once and reports its outcome as a recorded message that the test
 * waits for. The fault tests plant a fault in the scenario before the start, keyed by method name.
 * The Scenario tests at the end start no SDK and check only how scenario text is read or refused.
 */
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

#include <QTemporaryDir>

#include "sim_fixture.h"

namespace zantrisim::test {
namespace {

// One well-formed call per channel method, with the kind of answer the application reads.
enum class Shape { integer, text, map, list, read };
// The arguments come from a function and not a fixed value because the table is built before the
// SDK starts, when neither the handle nor the file path is known.
struct MethodCase {
    const char* method;
    std::function<Json(int h, const std::string& file)> args;
    Shape shape;
};

// The rows are called in this order on shared handles, so a row sees whatever the rows above it
// left behind; startStreaming, for example, comes after openCamera and before stopStreaming. A new
// row belongs where its camera is in a fitting state.
std::vector<MethodCase> allMethods() {
    // The argument shapes differ by method: bare sends the handle itself, list1 a list holding
    // just the handle, and withId a list of the handle and a second number.
    const auto bare = [](int h, const std::string&) { return Json(h); };
    const auto list1 = [](int h, const std::string&) { return Json::array({h}); };
    const auto withId = [](int id) {
        // The id is captured by copy because the inner function outlives this call inside the
        // table.
        return [id](int h, const std::string&) { return Json::array({h, id}); };
    };
    using S = Shape;
    return {
        {"discoverCameraDevices", [](int, const std::string&) { return Json(); }, S::list},
        {"initializeCameraDevice", [](int, const std::string&) { return Json(0); }, S::integer},
        {"openCamera", bare, S::integer},
        {"closeCamera", bare, S::integer},
        {"releaseCameraHandle", bare, S::integer},
        {"startStreaming", bare, S::integer},
        {"stopStreaming", bare, S::integer},
        {"setFormat", withId(0), S::integer},
        {"getFormatList", bare, S::list},
        {"getDeviceName", bare, S::text},
        {"getDeviceInterfaceType", bare, S::text},
        {"getUSBDeviceSpeed", bare, S::integer},
        {"getUSBFirmwareVersion", bare, S::text},
        {"getSensorFirmwareVersion", bare, S::text},
        {"getKROAFirmwareVersion", bare, S::text},
        {"getHardwareID", bare, S::text},
        {"getHeaderVersion", bare, S::integer},
        {"getBootdataHeaderV2", bare, S::map},
        {"getBootdataHeaderV3", bare, S::map},
        {"getOSPProfileConfig", bare, S::text},
        {"getOSPProfileFlag", bare, S::integer},
        {"setOSPProfileFlag", withId(1), S::integer},
        {"loadProfileConfig",
         [](int h, const std::string&) {
             // The profile travels as one JSON string within the list, not as a nested object.
             return Json::array({h, R"({"ProfileName":"p"})"});
         },
         S::integer},
        {"activateProfileImageProcessing", bare, S::integer},
        {"setISPImageProcessing",
         [](int h, const std::string&) {
             return Json::array({h, 0, 1});
         },
         S::integer},
        {"setUVCImageProcessing",
         [](int h, const std::string&) {
             // All four elements are needed: BadArgumentShapesAreChannelErrors sends the same list
             // without the last one and expects a refusal.
             return Json::array({h, 0, 1, 0});
         },
         S::integer},
        {"getISPImageProcessing", withId(0), S::map},
        {"getUVCImageProcessing", withId(0), S::map},
        {"getISPImageProcessingRange", withId(0), S::map},
        {"getUVCImageProcessingRange", withId(0), S::map},
        {"setISPImageProcessingDefault", list1, S::integer},
        {"getCurrentGain", list1, S::integer},
        {"getCurrentExposure", list1, S::integer},
        {"resetUVC", bare, S::integer},
        {"checkMcuType", bare, S::integer},
        {"checkProduct", bare, S::map},
        {"isZantriCamera", bare, S::integer},
        {"upgradeSensorFW",
         [](int h, const std::string& f) {
             return Json::array({h, f});
         },
         S::integer},
        {"upgradeFX3FW",
         [](int h, const std::string& f) {
             // Unlike upgradeSensorFW, this call has a number between the handle and the path.
             return Json::array({h, 0, f});
         },
         S::integer},
        {"upgradeUSBFirmwareWithProgramMode",
         [](int h, const std::string& f) {
             return Json::array({h, 0, f});
         },
         S::integer},
        {"runGmslMarginAlgo",
         [](int h, const std::string&) {
             return Json::array({h, 1});
         },
         S::integer},
        {"getISPUData",
         [](int h, const std::string&) {
             // From here on many methods take named keys instead of a list. The JSON library turns
             // a brace list into an object when each element is a pair that starts with a string,
             // so these need no explicit object call, while the lists above use Json::array to
             // stay arrays.
             return Json{{"handleId", h}};
         },
         S::map},
        {"enableIMUMode",
         [](int h, const std::string&) {
             return Json{{"handleId", h}, {"mode", 1}};
         },
         S::integer},
        {"ap1302I2CWrite",
         [](int h, const std::string&) {
             return Json{{"handleId", h}, {"regAddr", 2}, {"data", 3}};
         },
         S::integer},
        {"ap1302I2CRead",
         [](int h, const std::string&) {
             return Json{{"handleId", h}, {"regAddr", 2}};
         },
         S::read},
        {"sensorRegisterWrite",
         [](int h, const std::string&) {
             return Json{{"handleId", h}, {"sid", 0}, {"addr", 2}, {"data", 3}};
         },
         S::integer},
        {"sensorRegisterRead",
         [](int h, const std::string&) {
             return Json{{"handleId", h}, {"sid", 0}, {"addr", 2}};
         },
         S::read},
        {"genericI2CWrite",
         [](int h, const std::string&) {
             // Here data is a list whose length matches dataLen, one entry for 1, whereas the
             // ap1302 and sensor writes above pass a plain number.
             return Json{{"handleId", h}, {"slvAddr", 0x36}, {"regLen", 1},
                         {"regAddr", 2},  {"dataLen", 1},    {"data", {7}}};
         },
         S::integer},
        {"genericI2CRead",
         [](int h, const std::string&) {
             return Json{{"handleId", h}, {"slvAddr", 0x36}, {"regLen", 1}, {"regAddr", 2}, {"dataLen", 1}};
         },
         S::read},
        {"setYamlRoutes",
         [](int, const std::string& f) {
             // Needs no handle. The path is the firmware path with .yaml added, so the test must
             // write that second file as well.
             return Json{{"yamlPath", f + ".yaml"}};
         },
         S::integer},
        {"resetActiveRoutes", [](int, const std::string&) { return Json(); }, S::integer},
        {"setLogLevel", [](int, const std::string&) { return Json(2); }, S::integer},
        {"getZantriSDKVersion", [](int, const std::string&) { return Json(); }, S::text},
    };
}

using Methods = SimFixture;

// Runs the whole table against one started SDK. The handles are shared between rows, so a call
// that ends a handle's life has to wait until the loop is over.
TEST_F(Methods, EveryChannelMethodAnswersInItsShape) {
    const auto cases = allMethods();
    // Adding or removing a method means changing this number, the message below and the table
    // together.
    ASSERT_EQ(cases.size(), 53u);
    std::vector<std::string> covered;
    for (const auto& c : cases) covered.push_back(c.method);
    // The comparison is element by element, so the table's names are sorted first. A missing,
    // extra or repeated row makes the lists differ.
    std::sort(covered.begin(), covered.end());
    EXPECT_EQ(covered, SimulatedSdk::methodNames()) << "the table and the SDK must name the same 53 methods";

    QTemporaryDir dir;
    const std::string fw = dir.path().toStdString() + "/fw.bin";
    // The temporary stream is closed at the end of the statement, so the content is on disk before
    // any call reads the file. Both files vanish with dir when the test ends.
    std::ofstream(fw) << "x";
    std::ofstream(fw + ".yaml") << "routes: [{source: a, sink: b}]\n";
    start();
    // The eHDR camera has UVC and ISP properties; the IMU and link-margin answers come from the
    // cameras that have them.
    const int usb = openedHandle("0822");
    const int imu = openedHandle("KROB");
    const int gmsl = openedHandle("GM2");
    for (const auto& c : cases) {
        const std::string m = c.method;
        const std::map<std::string, int> elsewhere{
            {"enableIMUMode", imu},      {"getISPUData", imu},
            {"runGmslMarginAlgo", gmsl}, {"getBootdataHeaderV3", gmsl},
            {"upgradeFX3FW", imu},       {"upgradeUSBFirmwareWithProgramMode", gmsl}};
        // A method not listed in elsewhere goes to the usb camera, so a new row needs an entry
        // there only if that camera cannot answer it.
        const int h = elsewhere.count(m) != 0 ? elsewhere.at(m) : usb;
        // Both rows stand near the top of the table; run in their place, they would take the usb
        // handle away from the rows below them.
        if (m == "closeCamera" || m == "releaseCameraHandle") continue;  // checked last
        const SimReply r = call(m, c.args(h, fw));
        // Stops the test at the first reply that is not a success, since the shape checks below
        // read a value that only a success is expected to carry.
        ASSERT_EQ(r.kind, SimReply::Kind::success) << m << ": " << r.errorCode << " " << r.errorMessage;
        switch (c.shape) {
            case Shape::integer:
                EXPECT_TRUE(r.value.is_number_integer()) << m << " " << r.value.dump();
                // The type is tested again because get<int>() throws on a string or an object,
                // which would end the test before the remaining rows ran.
                if (r.value.is_number_integer()) {
                    // A reply can have the right type and still report failure: negative integers
                    // are error codes here, while 0 and positive numbers pass.
                    EXPECT_GE(r.value.get<int>(), 0) << m << " fails on a well-formed call";
                }
                break;
            case Shape::text:
                EXPECT_TRUE(r.value.is_string()) << m << " " << r.value.dump();
                break;
            case Shape::map:
                // An empty object has the right type but tells the application nothing, so it
                // fails too; lists are held to the same rule below.
                EXPECT_TRUE(r.value.is_object() && !r.value.empty()) << m << " " << r.value.dump();
                break;
            case Shape::list:
                EXPECT_TRUE(r.value.is_array() && !r.value.empty()) << m << " " << r.value.dump();
                break;
            case Shape::read:
                // A missing result reads as -99 and so fails against 0, instead of passing
                // unnoticed. For data only the presence of the key is checked, not its value.
                EXPECT_EQ(r.value.value("result", -99), 0) << m << " " << r.value.dump();
                EXPECT_TRUE(r.value.contains("data")) << m;
                break;
        }
    }
    EXPECT_EQ(value("closeCamera", usb), 0);
    EXPECT_EQ(value("releaseCameraHandle", usb), 0);
    // An unknown name has its own kind of reply, distinct from the error kind that bad arguments
    // give.
    EXPECT_EQ(call("noSuchMethod").kind, SimReply::Kind::notImplemented);
}

// Arguments that cannot be read are answered with a channel error, not with a negative result code
// as a failed camera operation would be.
TEST_F(Methods, BadArgumentShapesAreChannelErrors) {
    start();
    const int h = openedHandle("HZC");
    // The rows cover a string for the handle, lists that are too short, a list where named keys
    // are read, a missing key, and a number where a path belongs. The handle is a real, open one,
    // so only the shape can cause the error.
    const std::vector<std::pair<std::string, Json>> cases{
        {"getDeviceName", "1"},
        {"setFormat", Json::array({h})},
        {"setUVCImageProcessing", Json::array({h, 0, 1})},
        {"ap1302I2CRead", Json::array({h, 0})},
        {"enableIMUMode", Json{{"handleId", h}}},
        {"setYamlRoutes", Json{{"yamlPath", 3}}},
        {"upgradeSensorFW", Json::array({h, 5})},
    };
    for (const auto& [method, args] : cases) {
        const SimReply r = call(method, args);
        EXPECT_EQ(r.kind, SimReply::Kind::error) << method;
        EXPECT_EQ(r.errorCode, "INVALID_ARGUMENT") << method;
    }
}

// Fault knobs, each against the method it is set on.
struct FaultCase {
    const char* name;
    Json fault;
    std::function<void(SimFixture&, int h)> check;
};

class Faults : public SimFixture {
protected:
    // Faults are kept per camera and per method, so this one affects calls to the first camera
    // only. The scenario is complete before start() takes it over, and a second call in the same
    // test starts again with a new scenario.
    void startWithFault(const std::string& method, const Json& fault) {
        SimScenario s = fastDefault();
        s.cameras[0].faults[method] = SimFault::fromJson(fault, "test");
        start(std::move(s));
    }
    // Gives a handle for the first camera, the one startWithFault prepares, without opening it.
    // Tests that examine openCamera itself need this.
    int initialised() { return value("initializeCameraDevice", 0).get<int>(); }
};

TEST_F(Faults, ResultCodeOverrideReplacesTheAnswer) {
    startWithFault("startStreaming", Json{{"result", -9}});
    const int h = openedHandle("HZC");
    EXPECT_EQ(value("startStreaming", h), -9);
    // The reply alone would not show whether the command also ran, so the simulator's own state is
    // read directly.
    EXPECT_FALSE(sdk_->streamView(h)->streaming) << "an overridden command has no effect";
}

TEST_F(Faults, AfterCallsDelaysTheFaultAndTimesCountsFromThere) {
    // Calls 1 and 2 pass because of afterCalls, call 3 is faulty, and call 4 passes again because
    // times is used up. Calls 2 and 4 also rely on startStreaming answering 0 for a handle that
    // already streams.
    startWithFault("startStreaming", Json{{"result", -9}, {"afterCalls", 2}, {"times", 1}});
    const int h = openedHandle("HZC");
    EXPECT_EQ(value("startStreaming", h), 0);
    EXPECT_EQ(value("startStreaming", h), 0);
    EXPECT_EQ(value("startStreaming", h), -9) << "the third call is the first faulty one";
    EXPECT_EQ(value("startStreaming", h), 0) << "times counts from the first faulty call";
}

TEST_F(Faults, HandleCountsFollowInitialiseOpenStreamAndRelease) {
    start(fastDefault());
    const int h = openedHandle("HZC");
    EXPECT_EQ(value("startStreaming", h), 0);
    auto counts = sdk_->handleCounts();
    EXPECT_EQ(counts.live, 1);
    EXPECT_EQ(counts.open, 1);
    EXPECT_EQ(counts.streaming, 1);
    EXPECT_EQ(value("stopStreaming", h), 0);
    EXPECT_EQ(value("closeCamera", h), 0);
    // The counts are a snapshot, so they are fetched again after each change. They go from 1 live,
    // 1 open, 1 streaming to 1, 0, 0 after closing, and to no live handle after release.
    counts = sdk_->handleCounts();
    EXPECT_EQ(counts.live, 1) << "a closed handle is live until released";
    EXPECT_EQ(counts.open + counts.streaming, 0);
    value("releaseCameraHandle", h);
    EXPECT_EQ(sdk_->handleCounts().live, 0);
}

TEST_F(Faults, OpenRefusedWithCodeStartsNothing) {
    // A refused open answers with the given code, 5 here, whereas an accepted one answers 1 and
    // completes later with a message.
    startWithFault("openCamera", Json{{"result", 5}});
    const int h = initialised();
    EXPECT_EQ(value("openCamera", h), 5);
    // A later camera's open completes, and nothing was sent for the refused one before it.
    const int other = value("initializeCameraDevice", 1).get<int>();
    EXPECT_EQ(value("openCamera", other), 1);
    ASSERT_TRUE(recorder_.waitForCompletion("camera_open_complete", other));
    // A recorded call without a handleId reads as -1 and is therefore not counted against h.
    for (const auto& c : recorder_.calls()) EXPECT_NE(c.args.value("handleId", -1), h) << c.args.dump();
}

TEST_F(Faults, OpenCompletionCanCarryAnError) {
    startWithFault("openCamera", Json{{"completionError", "Sensor not responding"}, {"times", 1}});
    const int h = initialised();
    // The call still answers 1, since this fault hits the completion and not the start of the
    // open. The caller learns of the failure only from the camera_open_error message.
    EXPECT_EQ(value("openCamera", h), 1);
    auto error = recorder_.waitForCompletion("camera_open_error", h);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->args.at("error"), "Sensor not responding");
    // A failed completion leaves the handle initialised but not open, so streaming is refused
    // while a second openCamera is accepted.
    EXPECT_EQ(value("startStreaming", h), code::notOpen);
    EXPECT_EQ(value("openCamera", h), 1);
    ASSERT_TRUE(recorder_.waitForCompletion("camera_open_complete", h)) << "the fault applied once only";
}

TEST_F(Faults, HangKeepsTheAnswerAndMissingAnswersNull) {
    startWithFault("openCamera", Json{{"hang", true}});
    const int h = initialised();
    PendingReply hung;
    // Calls the SDK directly with a pending reply, so that the test can go on without an answer.
    // The SDK holds the callback and counts it in hungReplies().
    sdk_->handle("openCamera", h, hung.fn());
    EXPECT_FALSE(hung.arrived());
    EXPECT_EQ(sdk_->hungReplies(), 1u);

    SimScenario s = fastDefault();
    // getZantriSDKVersion takes no handle and so belongs to no camera; its fault is set on the
    // scenario itself. The getDeviceName fault below sits on a camera.
    s.faults["getZantriSDKVersion"] = SimFault::fromJson(Json{{"missing", true}}, "test");
    s.cameras[0].faults["getDeviceName"] = SimFault::fromJson(
        Json{{"error", {{"code", "NATIVE_TIMEOUT"}, {"message", "getDeviceName timed out after 3000 ms"}}}},
        "test");
    start(std::move(s));
    EXPECT_EQ(value("getZantriSDKVersion"), nullptr);
    // A new handle is taken because the one above came from the SDK before this restart.
    const SimReply r = call("getDeviceName", initialised());
    EXPECT_EQ(r.kind, SimReply::Kind::error);
    EXPECT_EQ(r.errorCode, "NATIVE_TIMEOUT");
    EXPECT_EQ(r.errorMessage, "getDeviceName timed out after 3000 ms");
}

TEST_F(Faults, DelayedAnswerArrivesLaterFromTheSchedulerAndLiteralAnswersPassThrough) {
    SimScenario s = fastDefault();
    s.cameras[0].faults["getHeaderVersion"] = SimFault::fromJson(Json{{"delayMs", 30}}, "test");
    // A read normally answers an object with result and data. A literal answer replaces it
    // unchecked, so a bare 18 here, or an object without data for the next method, reaches the
    // caller as written.
    s.cameras[0].faults["ap1302I2CRead"] = SimFault::fromJson(Json{{"answer", 18}}, "test");
    s.cameras[0].faults["sensorRegisterRead"] = SimFault::fromJson(Json{{"answer", {{"result", 4}}}}, "test");
    start(std::move(s));
    const int h = initialised();
    PendingReply late;
    // Told by the thread it comes on: a busy machine may hold this thread past the delay.
    const std::thread::id caller = std::this_thread::get_id();
    // Atomic because the callback may write it on the scheduler's thread while the test owns it
    // here.
    std::atomic<bool> onCaller{false};
    // The flag is set before the answer is passed on, so it has its final value once late.wait()
    // returns.
    sdk_->handle("getHeaderVersion", h, [&onCaller, caller, answer = late.fn()](const SimReply& r) {
        if (std::this_thread::get_id() == caller) onCaller = true;
        answer(r);
    });
    auto r = late.wait();
    ASSERT_TRUE(r);
    EXPECT_FALSE(onCaller) << "a delayed answer is never given inside the call";
    EXPECT_EQ(r->value, 2);
    EXPECT_EQ(value("ap1302I2CRead", Json{{"handleId", h}, {"regAddr", 0}}), 18);
    EXPECT_EQ(value("sensorRegisterRead", Json{{"handleId", h}, {"sid", 0}, {"addr", 0}}),
              (Json{{"result", 4}}));
}

TEST_F(Faults, FlashCanFailOrStall) {
    QTemporaryDir dir;
    const std::string fw = dir.path().toStdString() + "/fw.bin";
    std::ofstream(fw) << "x";

    // As with opening, the upgrade call answers 1 and the failure follows as a message of its own.
    startWithFault("upgradeFX3FW", Json{{"completionError", "Flash verify failed"}});
    int h = openedHandle("HZC");
    EXPECT_EQ(value("upgradeFX3FW", Json::array({h, 0, fw})), 1);
    auto failed = recorder_.waitForCompletion("fx3_upgrade_error", h);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->args.at("error"), "Flash verify failed");

    // Starts again with a different fault, so the handle has to be obtained anew.
    startWithFault("upgradeSensorFW", Json{{"stallAtProgress", 50}});
    h = openedHandle("HZC");
    EXPECT_EQ(value("upgradeSensorFW", Json::array({h, fw})), 1);
    // Waiting for 50 first means the second upgrade meets a flash that has reached its stall, not
    // one still on the way there. The method name is tested first because at() throws when a key
    // is missing, and other messages need not carry progress.
    ASSERT_TRUE(recorder_.waitFor([&](const auto& c) {
        return c.method == "onProgressUpdate" && c.args.at("progress") == 50 && c.args.at("handleId") == h;
    }));
    EXPECT_EQ(value("upgradeSensorFW", Json::array({h, fw})), code::busy)
        << "a stalled flash keeps the camera busy";
}

TEST_F(Faults, CameraVanishesFromDiscoveryAndReturns) {
    SimScenario s = fastDefault();
    s.cameras[1].presence = SimPresence{2, 2};  // missing from the 2nd and 3rd discovery
    start(std::move(s));
    // Each call performs a discovery and moves the presence count on by one, so results that are
    // needed again are kept in variables. Over the test the calls return 6, 5, 5 and again 6
    // cameras.
    const auto names = [&] {
        std::vector<std::string> out;
        for (const Json& e : value("discoverCameraDevices")) out.push_back(e.get<std::string>());
        return out;
    };
    const auto first = names();
    ASSERT_EQ(first.size(), 6u);
    const auto second = names();
    EXPECT_EQ(second.size(), 5u);
    EXPECT_EQ(std::count(second.begin(), second.end(), first[1]), 0);
    // Indices follow the latest discovery: position 1 is now the camera after the missing one.
    const int h = value("initializeCameraDevice", 1).get<int>();
    // rfind with position 0 yields 0 only if the text starts with the name. A discovery entry may
    // go on after the device name, so this is a prefix test and not an equality test.
    EXPECT_EQ(first[2].rfind(value("getDeviceName", h).get<std::string>(), 0), 0u);
    EXPECT_EQ(names().size(), 5u);
    EXPECT_EQ(names(), first) << "back, in its place";
}

TEST_F(Faults, OpenHandleOfAVanishedCameraAnswersDeviceGone) {
    SimScenario s = fastDefault();
    // Absent from the 2nd discovery on, where a count of -1 means that it never returns. The first
    // discovery still finds the camera, which lets the test obtain a handle.
    s.cameras[0].presence = SimPresence{2, -1};
    start(std::move(s));
    value("discoverCameraDevices");
    const int h = value("initializeCameraDevice", 0).get<int>();
    value("discoverCameraDevices");  // now gone for good
    EXPECT_EQ(value("startStreaming", h), code::deviceGone);
    // The loss shows in the form each method answers in: a code for an integer method, null for a
    // text, and an object whose result is the code for a register read.
    EXPECT_EQ(value("getDeviceName", h), nullptr);
    EXPECT_EQ(value("ap1302I2CRead", Json{{"handleId", h}, {"regAddr", 0}}).at("result"), code::deviceGone);
    EXPECT_EQ(value("releaseCameraHandle", h), 0) << "a handle can always be released";
}

TEST(Scenario, JsonFileDescribesCamerasAndFaults) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/scenario.json";
    std::ofstream(path) << R"({
      "sdkVersion": "9.9.9-test",
      "timing": {"openMs": 1},
      "cameras": [{
        "name": "Test Cam", "devicePath": "/dev/video42", "interface": "MIPI_CSI2",
        "formats": [{"width": 640, "height": 480, "framerate": 30, "format": "NV12"}],
        "isp": {"brightness": {"min": -3, "max": 3, "default": 1}},
        "registers": {"ap1302": {"0x10": 5}, "sensor": {"1:0x3000": 7}, "generic": {"0x36:0x0100": [1, 2]}},
        "presence": {"absentFrom": 3, "absentCount": 1},
        "faults": {"openCamera": {"result": 5, "times": 2}}
      }]
    })";
    ::setenv("ZANTRISDK_SIM_CONFIG", path.c_str(), 1);
    // The variable holds the file's path and is set only around this call, so later tests in the
    // same process do not pick up this scenario.
    const SimScenario s = SimScenario::fromEnvironment();
    ::unsetenv("ZANTRISDK_SIM_CONFIG");
    EXPECT_EQ(s.sdkVersion, "9.9.9-test");
    EXPECT_EQ(s.timing.openMs, 1);
    EXPECT_EQ(s.timing.flashMs, 1000) << "unset timings keep their defaults";
    ASSERT_EQ(s.cameras.size(), 1u);
    const SimCameraConfig& c = s.cameras[0];
    EXPECT_EQ(c.usbSpeed, 5) << "a MIPI camera reports the unknown USB speed";
    ASSERT_EQ(c.formats.size(), 1u);
    // The format name NV12 in the file is turned into its number when the scenario is read.
    EXPECT_EQ(c.formats[0].format, 3);
    EXPECT_EQ(c.formats[0].mediatypeIdx, 0);
    // The file gives a range and a default but no current value, so the property starts at the
    // default, 1. The name brightness has become the key 0.
    EXPECT_EQ(c.isp.at(0).value, 1);
    EXPECT_EQ(c.ap1302Registers.at(0x10), 5);
    // Register keys are text in the file: 1:0x3000 is split at the colon and becomes the pair 1
    // and 0x3000. Decimal and hexadecimal parts may be mixed.
    EXPECT_EQ(c.sensorRegisters.at({1, 0x3000}), 7);
    EXPECT_EQ(c.genericRegisters.at({0x36, 0x100}), (std::vector<int>{1, 2}));
    // Discoveries count from 1. With absentFrom 3 and absentCount 1 the camera is missing from the
    // 3rd only.
    EXPECT_TRUE(c.presence.presentAt(2));
    EXPECT_FALSE(c.presence.presentAt(3));
    EXPECT_TRUE(c.presence.presentAt(4));
    EXPECT_EQ(c.faults.at("openCamera").result, 5);
    EXPECT_EQ(c.faults.at("openCamera").times, 2);
}

TEST(Scenario, UnusableFilesAreRefusedNamingTheField) {
    // Each row pairs a scenario with the path its message must contain. A missing devicePath is
    // reported against the camera, a bad value against its own field. The reslt and camera rows
    // show that unknown keys are refused and not ignored, so a typing mistake cannot silently
    // switch a fault off.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"cameras": [{"name": "A"}]})", "cameras[0]"},
        {R"({"cameras": [{"name": "A", "devicePath": "/dev/video0", "formats": [{"width": 1, "height": 1, "format": "XYZ"}]}]})",
         "cameras[0].formats[0].format"},
        {R"({"cameras": [{"name": "A", "devicePath": "/dev/video0", "uvc": {"loudness": {}}}]})",
         "cameras[0].uvc.loudness"},
        {R"({"cameras": [{"name": "A", "devicePath": "/dev/video0", "faults": {"openCamera": {"delayMs": "x"}}}]})",
         "cameras[0].faults.openCamera.delayMs"},
        {R"({"timing": {"flashSteps": 0}})", "timing"},
        {R"({"cameras": [{"name": "A", "devicePath": "/dev/video0", "faults": {"openCamera": {"reslt": 5}}}]})",
         "cameras[0].faults.openCamera.reslt"},
        {R"({"cameras": [{"name": "A", "devicePath": "/dev/video0", "blur": -1}]})", "cameras[0].blur"},
        {R"({"cameras": [{"name": "A", "devicePath": "/dev/video0", "blur": 2.5}]})", "cameras[0].blur"},
        {R"({"cameras": [{"name": "A", "devicePath": "/dev/video0", "bootloader": "fx2"}]})",
         "cameras[0].bootloader"},
        {R"({"camera": []})", "scenario.camera"},
        {R"([1, 2])", "scenario"},
    };
    for (const auto& [text, field] : cases) {
        try {
            SimScenario::fromJson(Json::parse(text));
            // Reached only if nothing was thrown. It records the failure and lets the remaining
            // rows run.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const ScenarioError& e) {
            EXPECT_NE(std::string(e.what()).find(field), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(SimScenario::fromFile("/nonexistent/scenario.json"), ScenarioError);
}

// Every error of the JSON library, not only a syntax error, is a ScenarioError naming the file.
TEST(Scenario, FilesTheJsonReaderRefusesAreScenarioErrors) {
    QTemporaryDir dir;
    // Without the directory the files could not be written, and a missing file is a ScenarioError
    // too, so the cases could pass without their text ever being read.
    ASSERT_TRUE(dir.isValid());
    // 1E400 is valid JSON syntax but too large for a double. The library reports that as an
    // out-of-range error and not a parse error, so a reader that handles parse errors alone would
    // let it escape.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"syntax", R"({"cameras": [)"},
        {"number out of range", R"({"timing": {"openMs": 1E400}})"},
        {"bare out-of-range number", "1E400"},
        {"invalid UTF-8", "{\"sdkVersion\": \"\xff\xfe\"}"},
    };
    int n = 0;
    for (const auto& [what, text] : cases) {
        // Every case has its own file name, so a message that contains the path can only be about
        // this case.
        const std::string path = dir.path().toStdString() + "/s" + std::to_string(n++) + ".json";
        std::ofstream(path) << text;
        try {
            SimScenario::fromFile(path);
            ADD_FAILURE() << what << ": accepted";
        } catch (const ScenarioError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << what << ": " << e.what();
        } catch (const std::exception& e) {
            // Catching other exceptions here ties them to their case and lets the loop go on,
            // instead of ending the test at the first one.
            ADD_FAILURE() << what << ": not a ScenarioError: " << e.what();
        }
    }
}

}  // namespace
}  // namespace zantrisim::test
