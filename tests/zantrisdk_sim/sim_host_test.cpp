// The plug-in as the application meets it: loaded by the real host, spoken to over channel
// `zantrisdk` with the standard codec, call-backs arriving as calls on the same channel.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "embedder/plugin_host.h"
#include "support/test_support.h"

namespace {

using zv::EncodableList;
using zv::EncodableMap;
using zv::EncodableValue;

// Sum of squared differences of neighbouring grey levels, across and down: falls as a picture
// loses its edges.
double gradientEnergy(const QImage& grey) {
    // Squaring makes one sharp edge outweigh the same change spread out. A jump from 10 to 250
    // between two pixels adds 240 * 240 = 57600, while four steps of 60 add 4 * 3600 = 14400. The
    // loops stop one row and one column early because each pixel is compared with its right and
    // lower neighbour.
    double energy = 0;
    for (int y = 0; y + 1 < grey.height(); ++y) {
        // Rows are fetched one at a time because QImage may pad each scan line, so the next row
        // need not start width bytes further on.
        const uchar* row = grey.constScanLine(y);
        const uchar* below = grey.constScanLine(y + 1);
        for (int x = 0; x + 1 < grey.width(); ++x) {
            const double dx = row[x + 1] - row[x];
            const double dy = below[x] - row[x];
            energy += dx * dx + dy * dy;
        }
    }
    return energy;
}

struct Recorded {
    std::string method;
    EncodableMap args;
};

class HostedSdk : public ::testing::Test {
protected:
    // Starts a host with the plug-in; scenarioJson empty = the built-in cameras at their own pace.
    void load(const std::string& scenarioJson = {}) {
        // Clears a value inherited from the environment, which would otherwise replace the
        // built-in cameras.
        if (scenarioJson.empty()) {
            ::unsetenv("ZANTRISDK_SIM_CONFIG");
        } else {
            const std::string path = dir_.path().toStdString() + "/scenario.json";
            std::ofstream(path) << scenarioJson;
            ::setenv("ZANTRISDK_SIM_CONFIG", path.c_str(), 1);
        }
        host_ = std::make_unique<zv::PluginHost>();
        // Installed before the plug-in is loaded, so calls it sends while starting are recorded
        // too.
        host_->setMethodCallHandler("zantrisdk", [this](zv::MethodCall call) -> QCoro::Task<EncodableValue> {
            // A call without an argument map is kept with an empty one; the lookups below then
            // give their fallback values instead of failing.
            const EncodableMap* args = call.argumentsMap();
            calls_.push_back({call.method_name(), args ? *args : EncodableMap{}});
            co_return EncodableValue();
        });
        QString error;
        ASSERT_TRUE(host_->loadPlugin("zantrisdk", &error)) << error.toStdString();
        ::unsetenv("ZANTRISDK_SIM_CONFIG");
    }

    // Shuts down while calls_, which the handler writes to, still exists.
    void TearDown() override {
        if (host_) host_->shutdown();
    }

    // Waits for the answer; an error answer leaves here as an exception, which the fault tests
    // catch.
    EncodableValue invoke(const char* method, EncodableValue args = {}) {
        return zv::test::await(host_->invokeMethod("zantrisdk", method, std::move(args)));
    }

    // Accepts 32-bit integers only, so an answer of the right value but encoded as 64-bit is a
    // failure. The -999 lets the caller's own comparison fail as well.
    int32_t invokeInt(const char* method, EncodableValue args = {}) {
        const EncodableValue v = invoke(method, std::move(args));
        EXPECT_TRUE(v.isInt32()) << method << " answered " << zv::embedder::debugString(v);
        return v.isInt32() ? *v.getIf<int32_t>() : -999;
    }

    // Gives the position of the first match, which is also the index that initializeCameraDevice
    // takes, or -1 when the answer is not a list or no text matches.
    int32_t indexOf(const std::string& namePart) {
        const EncodableValue list = invoke("discoverCameraDevices");
        const auto* items = list.getIf<EncodableList>();
        if (items == nullptr) return -1;
        for (size_t i = 0; i < items->size(); ++i) {
            const auto* text = (*items)[i].getIf<std::string>();
            if (text != nullptr && text->find(namePart) != std::string::npos) return static_cast<int32_t>(i);
        }
        return -1;
    }

    // A missing key and a value that is not an integer both read as -999, so a test sees a plain
    // mismatch and no null pointer.
    static int64_t intOf(const EncodableMap& m, const char* key) {
        const EncodableValue* v = m.find(key);
        return v != nullptr && v->integer() ? *v->integer() : -999;
    }
    static std::string textOf(const EncodableMap& m, const char* key) {
        const EncodableValue* v = m.find(key);
        return v != nullptr && v->isString() ? *v->getIf<std::string>() : std::string("<none>");
    }

    // The pointer refers into calls_, and a later call-back may make the vector reallocate, so use
    // the result at once and look it up again after any wait. The first match wins: a second
    // completion of the same type for the same handle is not seen.
    const Recorded* completion(const std::string& type, int handle) {
        for (const Recorded& r : calls_) {
            if (r.method == "onOperationComplete" && textOf(r.args, "type") == type &&
                intOf(r.args, "handleId") == handle) {
                return &r;
            }
        }
        return nullptr;
    }

    // The limit of 10000 leaves room for built-in cameras that run at their own pace.
    bool waitForCompletion(const std::string& type, int handle) {
        return zv::test::waitUntil([&] { return completion(type, handle) != nullptr; }, 10000);
    }

    // Opening has two stages: the answer 1 accepts the request, and the completion call-back ends
    // it. The index check comes first so that an unknown name is reported by name.
    int32_t openedHandle(const std::string& namePart) {
        const int32_t index = indexOf(namePart);
        EXPECT_GE(index, 0) << namePart;
        const int32_t h = invokeInt("initializeCameraDevice", index);
        EXPECT_EQ(invokeInt("openCamera", h), 1);
        EXPECT_TRUE(waitForCompletion("camera_open_complete", h));
        return h;
    }

    QTemporaryDir dir_;
    std::unique_ptr<zv::PluginHost> host_;
    std::vector<Recorded> calls_;
};

TEST_F(HostedSdk, DiscoversTheDefaultCamerasAndOpensOneWithItsFormatsAndProperties) {
    load();
    const EncodableValue list = invoke("discoverCameraDevices");
    const auto* items = list.getIf<EncodableList>();
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->size(), 6u);
    EXPECT_EQ(*(*items)[0].getIf<std::string>(), "HZC-AR0234-C (/dev/video0)");

    const int32_t h = invokeInt("initializeCameraDevice", 0);
    ASSERT_GT(h, 0);
    EXPECT_EQ(invokeInt("openCamera", h), 1);
    ASSERT_TRUE(waitForCompletion("camera_open_complete", h));
    // Success is 0 here, although the direct answer to the same openCamera was 1; the two numbers
    // follow different conventions.
    EXPECT_EQ(intOf(completion("camera_open_complete", h)->args, "result"), 0);

    const EncodableValue formats = invoke("getFormatList", h);
    const auto* fl = formats.getIf<EncodableList>();
    ASSERT_NE(fl, nullptr);
    ASSERT_FALSE(fl->empty());
    const auto* first = (*fl)[0].getIf<EncodableMap>();
    ASSERT_NE(first, nullptr);
    // Checks the encoded width as well as the presence of each key, because a reader that expects
    // int32 would not find a 64-bit value.
    for (const char* key : {"mediatypeIdx", "width", "height", "framerate", "format"}) {
        ASSERT_NE(first->find(key), nullptr) << key;
        EXPECT_TRUE(first->find(key)->isInt32()) << key;
    }
    EXPECT_EQ(intOf(*first, "width"), 1920);
    EXPECT_EQ(intOf(*first, "format"), 4);

    EXPECT_EQ(*invoke("getDeviceInterfaceType", h).getIf<std::string>(), "USB");
    const EncodableValue range = invoke("getUVCImageProcessingRange", EncodableList{h, 14});
    const auto* rm = range.getIf<EncodableMap>();
    ASSERT_NE(rm, nullptr);
    EXPECT_EQ(intOf(*rm, "min"), 1);
    EXPECT_EQ(intOf(*rm, "max"), 5000);
    // The list holds handle, property, value and flag. The value 300 lies inside the range 1 to
    // 5000 read above, and the map read back must hold exactly this value and flag, with no
    // further keys.
    EXPECT_EQ(invokeInt("setUVCImageProcessing", EncodableList{h, 14, 300, 0}), 0);
    const EncodableValue current = invoke("getUVCImageProcessing", EncodableList{h, 14});
    ASSERT_TRUE(current.isMap());
    EXPECT_EQ(*current.getIf<EncodableMap>(), (EncodableMap{{"value", int32_t{300}}, {"flag", int32_t{0}}}));
    // With an ISP on board the live exposure is the ISP's.
    EXPECT_EQ(invokeInt("setISPImageProcessing", EncodableList{h, 5, 0}), 0);
    EXPECT_EQ(invokeInt("setISPImageProcessing", EncodableList{h, 6, 4321}), 0);
    // 4321 differs from the 300 written through the UVC call, so the answer shows which of the two
    // settings is being reported.
    EXPECT_EQ(invokeInt("getCurrentExposure", EncodableList{h}), 4321)
        << "manual exposure stays where it was set";
}

TEST_F(HostedSdk, SensorFlashSendsProgressZeroToHundredThenCompletion) {
    load(R"({"timing": {"flashMs": 100, "flashSteps": 10, "openMs": 5}})");
    const std::string fw = dir_.path().toStdString() + "/sensor.bin";
    std::ofstream(fw) << "ZVFW1 kind=sensor version=9.9.9\nfirmware";
    const int32_t h = openedHandle("HZC");
    EXPECT_EQ(invokeInt("upgradeSensorFW", EncodableList{h, fw}), 1);
    // Progress is collected only after the completion has arrived, so a step sent later would be
    // absent from the list compared below.
    ASSERT_TRUE(waitForCompletion("sensor_upgrade_complete", h));
    EXPECT_EQ(intOf(completion("sensor_upgrade_complete", h)->args, "result"), 0);

    std::vector<int64_t> progress;
    for (const Recorded& r : calls_) {
        // Filters by handle, so progress for another camera could not slip into the sequence.
        if (r.method == "onProgressUpdate" && intOf(r.args, "handleId") == h)
            progress.push_back(intOf(r.args, "progress"));
    }
    // Ten steps of 100 / 10 = 10 percent, plus the leading 0, make eleven values. Comparing the
    // whole vector also catches repeated, skipped or swapped steps.
    EXPECT_EQ(progress, (std::vector<int64_t>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}))
        << "progress arrives in order and before the completion";
}

TEST_F(HostedSdk, ScenarioFaultsSurfaceAsAnswersErrorsAndCallBacks) {
    // Each fault is keyed by the method it affects, so one camera can hang in openCamera and still
    // answer getDeviceName with its own error.
    load(R"({"timing": {"openMs": 5}, "cameras": [
      {"name": "Refusing", "devicePath": "/dev/video0", "formats": [{"width": 64, "height": 48, "format": "YUY2"}],
       "faults": {"openCamera": {"result": 5}}},
      {"name": "Failing", "devicePath": "/dev/video1", "faults": {"openCamera": {"completionError": "Sensor not responding"}}},
      {"name": "Hanging", "devicePath": "/dev/video2", "faults": {"openCamera": {"hang": true},
        "getDeviceName": {"error": {"code": "NATIVE_TIMEOUT", "message": "getDeviceName timed out after 3000 ms"}}}}
    ]})");
    invoke("discoverCameraDevices");
    const int32_t refusing = invokeInt("initializeCameraDevice", 0);
    const int32_t failing = invokeInt("initializeCameraDevice", 1);
    const int32_t hanging = invokeInt("initializeCameraDevice", 2);

    // A refusal is the direct answer itself, so there is no completion to wait for.
    EXPECT_EQ(invokeInt("openCamera", refusing), 5);

    EXPECT_EQ(invokeInt("openCamera", failing), 1);
    // The request is accepted with 1 and fails later, under a type of its own, camera_open_error,
    // instead of as a completion with a bad result.
    ASSERT_TRUE(waitForCompletion("camera_open_error", failing));
    EXPECT_EQ(textOf(completion("camera_open_error", failing)->args, "error"), "Sensor not responding");

    // Set only when the awaited call returns normally; an exception skips the assignment. That is
    // how the end of this test tells an answer from an error.
    bool hungAnswered = false;
    // The lambda must stay a named local: its captures live in the closure object, not in the
    // coroutine frame, so a temporary would leave the suspended coroutine with dangling
    // references.
    auto pending = [&]() -> QCoro::Task<> {
        auto call = host_->invokeMethod(QStringLiteral("zantrisdk"), QStringLiteral("openCamera"), hanging);
        co_await std::move(call);
        hungAnswered = true;
    };
    // A QCoro task starts running when it is created, so the hanging request is already sent
    // before the next call is made.
    auto task = pending();
    // Calls after the hung one are still answered; the hung one is not.
    EXPECT_EQ(invokeInt("getHeaderVersion", refusing), -1);
    // Gives a wrongly sent answer time to be delivered before the flag is checked.
    zv::test::settle();
    EXPECT_FALSE(hungAnswered);

    try {
        invoke("getDeviceName", hanging);
        ADD_FAILURE() << "expected a channel error";
    } catch (const zv::PlatformException& e) {
        EXPECT_EQ(e.code().toStdString(), "NATIVE_TIMEOUT");
        EXPECT_EQ(e.message().toStdString(), "getDeviceName timed out after 3000 ms");
    }
    // An unknown method has its own exception type, distinct from the PlatformException that a
    // faulted method raises.
    EXPECT_THROW(invoke("noSuchMethod"), zv::MissingPluginException);
    // TearDown shuts the host down a second time, so shutdown has to accept being repeated.
    host_->shutdown();  // a hung call ends when the plug-in goes away
    // A task is ready both after returning and after throwing, so this shows only that the call
    // ended; the flag below shows how.
    EXPECT_TRUE(zv::test::waitUntil([&] { return task.isReady(); }, 5000));
    EXPECT_FALSE(hungAnswered) << "it ends with an error, not an answer";
}

TEST_F(HostedSdk, TypedListsAndWideIntegersAreReadLikePlainOnes) {
    load(R"({"timing": {"openMs": 5}})");
    const int32_t h = openedHandle("HZC");
    // Mixes encodings on purpose: the handle is 64-bit, the other numbers are 32-bit, and the data
    // is a typed byte list.
    EncodableMap write{
        {"handleId", int64_t{h}}, {"slvAddr", 0x36}, {"regLen", 1},
        {"regAddr", 0x20},        {"dataLen", 3},    {"data", std::vector<uint8_t>{1, 2, 255}}};
    EXPECT_EQ(invokeInt("genericI2CWrite", write), 0);
    // The second write sends its data as a typed int32 list to 0x30. The first covered 0x20 to
    // 0x22, so the two do not overlap and the bytes read below are still those of the first write.
    write["data"] = std::vector<int32_t>{7, 8, 9};
    write["regAddr"] = int32_t{0x30};
    EXPECT_EQ(invokeInt("genericI2CWrite", write), 0);
    const EncodableValue read = invoke(
        "genericI2CRead",
        EncodableMap{{"handleId", h}, {"slvAddr", 0x36}, {"regLen", 1}, {"regAddr", 0x20}, {"dataLen", 3}});
    ASSERT_TRUE(read.isMap());
    const EncodableValue* data = read.getIf<EncodableMap>()->find("data");
    ASSERT_NE(data, nullptr);
    // The answer is a general list of int32, not the byte list that was written. The 255 shows
    // that bytes are read as unsigned, since a signed reading would give -1.
    EXPECT_EQ(*data, EncodableValue(EncodableList{int32_t{1}, int32_t{2}, int32_t{255}}));
    // Here the 64-bit handle is the bare argument instead of a map entry, so that form of call is
    // covered too.
    EXPECT_EQ(invokeInt("getHeaderVersion", int64_t{h}), 2);
}

TEST_F(HostedSdk, UnusableScenarioFileMakesEveryCallFail) {
    // The missing devicePath does not stop the plug-in from loading, as load() asserts; the error
    // shows up in the answers to calls.
    load(R"({"cameras": [{"name": "no device path"}]})");
    try {
        invoke("discoverCameraDevices");
        ADD_FAILURE() << "expected a channel error";
    } catch (const zv::PlatformException& e) {
        EXPECT_EQ(e.code().toStdString(), "SIM_SCENARIO_INVALID");
        // The message must name the faulty entry by its position, which is 0 for the only camera
        // in the list.
        EXPECT_NE(e.message().toStdString().find("cameras[0]"), std::string::npos);
    }
}

TEST_F(HostedSdk, SdkLogLinesArriveAsCallsWithTheirLevel) {
    load(R"({"timing": {"openMs": 5}})");
    const int32_t h = openedHandle("KROB");
    // Waits instead of searching once, because a log line is a call of its own and need not have
    // arrived when the open completes.
    ASSERT_TRUE(zv::test::waitUntil([&] {
        for (const Recorded& r : calls_) {
            if (r.method == "onSdkLog" && textOf(r.args, "message").find("KROB") != std::string::npos)
                return true;
        }
        return false;
    }));
    // Checks every log line received so far, not just the matching one. The key is looked up
    // before its type is tested, so a missing level fails the check without a null access.
    for (const Recorded& r : calls_) {
        if (r.method == "onSdkLog") {
            EXPECT_TRUE(r.args.find("level") && r.args.find("level")->isInt32());
        }
    }
    EXPECT_EQ(invokeInt("closeCamera", h), 0);
}

}  // namespace

namespace {

TEST_F(HostedSdk, BlurredCameraDeliversSofterPicturesInRawAndJpegFrames) {
    // Must match the size in the scenario below, since it is passed to the grab function and used
    // to index the raw frame.
    constexpr int kWidth = 160;
    constexpr int kHeight = 120;
    load(R"({"timing": {"openMs": 1}, "cameras": [
        {"name": "Sharp", "devicePath": "/dev/video0", "formats": [{"width": 160, "height": 120, "framerate": 200, "format": "YUY2"}]},
        {"name": "Soft", "devicePath": "/dev/video2", "blur": 4,
         "formats": [{"width": 160, "height": 120, "framerate": 200, "format": "YUY2"}]}]})");
    using GrabFn = std::uint8_t* (*)(int, int*, int, int, int, int);
    using FreeFn = void (*)(std::uint8_t*);
    // Frames come through exported C functions and not over the channel. The cast is unchecked, so
    // GrabFn and FreeFn must agree with the exported signatures.
    auto grab = reinterpret_cast<GrabFn>(host_->resolveSymbol("zantrisdk", "getImageFromCamera"));
    auto release = reinterpret_cast<FreeFn>(host_->resolveSymbol("zantrisdk", "freeImageBuffer"));
    ASSERT_NE(grab, nullptr);
    ASSERT_NE(release, nullptr);

    // Luma of a YUY2 frame, or the decoded JPEG in grey.
    auto grabbedGrey = [&](int handle, int format) {
        int size = 0;
        std::uint8_t* frame = grab(handle, &size, 1000, format, kWidth, kHeight);
        // An empty image has size 0 x 0, so a failed grab is caught by the size assertions further
        // down.
        if (frame == nullptr || size <= 0) return QImage();
        QImage grey;
        // YUY2 takes two bytes per pixel, so a frame of 160 x 120 has 38400 bytes.
        if (format == 1) {
            EXPECT_EQ(size, kWidth * kHeight * 2);
            grey = QImage(kWidth, kHeight, QImage::Format_Grayscale8);
            for (int y = 0; y < kHeight; ++y) {
                // Luma sits in the even bytes and chroma in the odd ones. Pixel x = 3, y = 1 is
                // number 163, so its grey level is at byte 326.
                for (int x = 0; x < kWidth; ++x) grey.scanLine(y)[x] = frame[(y * kWidth + x) * 2];
            }
        } else {
            // Decoding gives the image its own pixels, so nothing refers to the frame once it is
            // released. Data that cannot be decoded gives an empty image, which the size
            // assertions catch.
            grey = QImage::fromData(frame, size, "JPG").convertToFormat(QImage::Format_Grayscale8);
        }
        // The buffer goes back through the plug-in's own function because the plug-in allocated
        // it; delete or free here might not match its allocator.
        release(frame);
        return grey;
    };

    std::map<std::string, int32_t> handles;
    for (const char* name : {"Sharp", "Soft"}) {
        const int32_t h = openedHandle(name);
        // Index 0 is the only format each camera has, and it is chosen before streaming starts.
        EXPECT_EQ(invokeInt("setFormat", EncodableList{h, 0}), 0);
        EXPECT_EQ(invokeInt("startStreaming", h), 0);
        handles[name] = h;
    }
    // Both cameras are streaming by now, and each is grabbed in raw and in JPEG form, so blur
    // missing from either path fails under its own label.
    for (const auto& [format, label] : {std::pair{1, "YUY2"}, std::pair{4, "MJPG"}}) {
        SCOPED_TRACE(label);
        // The soft camera first, so that a picture cache shared by both would hand the sharp
        // camera blurred frames.
        const QImage soft = grabbedGrey(handles["Soft"], format);
        const QImage sharp = grabbedGrey(handles["Sharp"], format);
        ASSERT_EQ(sharp.size(), QSize(kWidth, kHeight));
        ASSERT_EQ(soft.size(), QSize(kWidth, kHeight));
        const double sharpEnergy = gradientEnergy(sharp);
        const double softEnergy = gradientEnergy(soft);
        // Without this check a uniformly grey frame, with energy 0, would pass the ratio test
        // below for any sharp picture that has edges.
        EXPECT_GT(softEnergy, 0.0) << "still a picture, not a flat frame";
        EXPECT_GT(sharpEnergy, 4.0 * softEnergy) << sharpEnergy << " vs " << softEnergy;
        // Same bars, only softened: the average brightness stays close.
        double sharpSum = 0, softSum = 0;
        // Adds up rows 60 to 119, which is 9600 pixels from each picture. With equal counts, the
        // ratio of the sums is the ratio of the averages.
        for (int y = kHeight / 2; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x)
                sharpSum += sharp.constScanLine(y)[x], softSum += soft.constScanLine(y)[x];
        }
        // Allows a ratio from 0.9 to 1.1, so a soft picture that is merely darker or paler does
        // not pass as blurred.
        EXPECT_NEAR(softSum / sharpSum, 1.0, 0.1);
    }
}

}  // namespace
