/*
 * Drives the ZantriSDK facade over a recording channel and checks both directions: what a call
 * sends, and which text its result or error turns into. Small formatters turn returned values into
 * strings, and query and command wrap a facade call so that running it yields one string whatever
 * the result type. One table of such calls feeds two tests, on argument shapes with missing
 * answers and on result codes. A shorter table sets a particular answer for each row, and the last
 * test makes the channel throw. An answer has to be placed on the channel before the call runs.
 */
#include <gtest/gtest.h>

#include "bridge_fixture.h"

namespace zv::test {
namespace {

using Call = std::function<QString(ZantriSDK&)>;

// The formatters take const references, even for int and bool, because query accepts a plain
// function pointer of type QString (*)(const T&). A by-value version would not convert to that
// type.
QString showInt(const int& v) { return QString::number(v); }
QString showText(const QString& v) { return v; }
QString showBool(const bool& v) { return textForm(v); }
// An empty list comes out as [], the text expected when discoverCameraDevices gets no answer.
// showFormats and showInts also finish here, so a changed bracket or separator changes their
// expected texts too.
QString showTexts(const QStringList& v) {
    return QLatin1Char('[') + v.join(QStringLiteral(", ")) + QLatin1Char(']');
}
// The text keeps the entries in the order of the answer and puts strings in quotes, unlike
// showIntMap, which sorts by key and adds no quotes.
QString showMap(const EncodableMap& v) { return QString::fromStdString(embedder::debugString(v)); }
// The facade hands back raw maps, so each one is read with ZnFormat::fromMap first. Width 640,
// height 480, framerate 30 and format 4 become ZnFormat(640x480@30fps, mjpg).
QString showFormats(const QList<EncodableMap>& v) {
    QStringList out;
    for (const auto& m : v) out << ZnFormat::fromMap(m).toString();
    return showTexts(out);
}
// QMap iterates in ascending key order, so the text does not depend on the order of the answer:
// value 50 followed by flag 1 is printed as {flag: 1, value: 50}.
QString showIntMap(const QMap<QString, int>& v) {
    QStringList out;
    for (auto it = v.begin(); it != v.end(); ++it)
        out << it.key() + QStringLiteral(": ") + QString::number(it.value());
    return QLatin1Char('{') + out.join(QStringLiteral(", ")) + QLatin1Char('}');
}
QString showInts(const QList<int>& v) {
    QStringList out;
    for (int i : v) out << QString::number(i);
    return showTexts(out);
}
QString showHandle(const ZnCameraHandle& h) { return h.toString(); }
QString showImu(const ZnImuIspu& s) { return s.toString(); }

// Callers have to name T, as in query<int>, because it cannot be deduced from a lambda passed for
// a std::function parameter. With T fixed, the lambda converts and show must be the formatter for
// that same type.
template <class T>
Call query(std::function<QCoro::Task<T>(ZantriSDK&)> f, QString (*show)(const T&)) {
    // Both callables are captured by copy, so the Call stays usable after query returns. The task
    // is created inside the lambda, which means that each run sends a new request.
    return [f, show](ZantriSDK& sdk) { return outcomeOf<T>(f(sdk), show); };
}
// Counterpart of query for tasks without a value. With nothing to format, success is reported as
// the fixed text "ok", and a failure as the text of the exception.
Call command(std::function<QCoro::Task<>(ZantriSDK&)> f) {
    return [f](ZantriSDK& sdk) { return outcomeOf(f(sdk)); };
}

// The number 7 here is the one that the arguments columns expect, alone, as the first list element
// or under handleId. Changing it means changing those columns too.
const ZnCameraHandle h{7};
// A missing getISPUData answer is not an error: it gives a sample with 0.0 in all seven fields.
const QString kNoImu = "ZnImuIspu(x: 0.0, y: 0.0, z: 0.0, w: 0.0, yaw: 0.0, pitch: 0.0, roll: 0.0)";

// One facade method with the request it should produce and its outcome without an answer. The rows
// are built without a fixture, so the facade is handed to call later, as a parameter.
struct MethodRow {
    const char* method;
    // Has to be repeatable, since the result code test runs it twice for each command row.
    Call call;
    // Compared with what the channel recorded; the test does not send it. An empty initializer
    // stands for a null value, which is what methods without parameters send.
    EncodableValue arguments;
    QString nullOutcome;  // what the facade gives when the plug-in answers nothing
    bool isCommand;       // result code tested against 0
};

// Builds a list even for a single number. That matters because the shapes differ by method:
// getCurrentGain is expected to send ints({7}), a list of one, while getDeviceName sends the bare
// 7.
EncodableValue ints(std::initializer_list<int> v) {
    EncodableList l;
    for (int i : v) l.emplace_back(i);
    return l;
}

// Holds one row per method name. Arguments come in three shapes: a bare value, a positional list,
// or a map with named keys such as handleId and regAddr. Missing answers also differ by method:
// integer queries mostly give -2, texts a placeholder or an empty string, collections an empty
// one, and register reads an exception. The empty callbacks given to the upgrade and margin calls
// do not show up in the expected arguments.
std::vector<MethodRow> methodTable() {
    // Builds the error text of a command that got no answer, which is reported as code -2. For
    // openCamera this gives "Exception: Failed to open camera (code: -2)". The result code test
    // later replaces the part in brackets, so its wording has to stay the same in both places.
    auto failed = [](const char* step) {
        return QStringLiteral("Exception: %1 (code: -2)").arg(QLatin1String(step));
    };
    using S = ZantriSDK;
    return {
        {"discoverCameraDevices",
         query<QStringList>([](S& s) { return s.discoverCameraDevices(); }, showTexts),
         {},
         "[]",
         false},
        {"initializeCameraDevice",
         query<ZnCameraHandle>([](S& s) { return s.initializeCameraDevice(3); }, showHandle), 3,
         "ZnCameraHandle(-2)", false},
        {"openCamera", command([](S& s) { return s.openCamera(h); }), 7, failed("Failed to open camera"),
         true},
        {"closeCamera", command([](S& s) { return s.closeCamera(h); }), 7, failed("Failed to close camera"),
         true},
        {"releaseCameraHandle", command([](S& s) { return s.releaseCameraHandle(h); }), 7,
         failed("Failed to release camera handle"), true},
        {"startStreaming", command([](S& s) { return s.startStreaming(h); }), 7,
         failed("Failed to start streaming"), true},
        {"stopStreaming", command([](S& s) { return s.stopStreaming(h); }), 7,
         failed("Failed to stop streaming"), true},
        {"setFormat", command([](S& s) { return s.setFormat(h, 2); }), ints({7, 2}),
         failed("Failed to set format"), true},
        {"getFormatList", query<QList<EncodableMap>>([](S& s) { return s.getFormatList(h); }, showFormats), 7,
         "[]", false},
        {"getDeviceName", query<QString>([](S& s) { return s.getDeviceName(h); }, showText), 7,
         "Unknown Device", false},
        {"getDeviceInterfaceType", query<QString>([](S& s) { return s.getDeviceInterfaceType(h); }, showText),
         7, "Unknown Interface", false},
        {"getUSBDeviceSpeed", query<int>([](S& s) { return s.getUSBDeviceSpeed(h); }, showInt), 7, "-2",
         false},
        {"getUSBFirmwareVersion", query<QString>([](S& s) { return s.getUSBFirmwareVersion(h); }, showText),
         7, "", false},
        {"getSensorFirmwareVersion",
         query<QString>([](S& s) { return s.getSensorFirmwareVersion(h); }, showText), 7, "", false},
        {"getKROAFirmwareVersion", query<QString>([](S& s) { return s.getKROAFirmwareVersion(h); }, showText),
         7, "", false},
        {"getHardwareID", query<QString>([](S& s) { return s.getHardwareID(h); }, showText), 7, "", false},
        {"getHeaderVersion", query<int>([](S& s) { return s.getHeaderVersion(h); }, showInt), 7, "-2", false},
        {"getBootdataHeaderV2", query<EncodableMap>([](S& s) { return s.getBootdataHeaderV2(h); }, showMap),
         7, "{}", false},
        {"getBootdataHeaderV3", query<EncodableMap>([](S& s) { return s.getBootdataHeaderV3(h); }, showMap),
         7, "{}", false},
        {"getOSPProfileConfig", query<QString>([](S& s) { return s.getOSPProfileConfig(h); }, showText), 7,
         "", false},
        {"getOSPProfileFlag", query<int>([](S& s) { return s.getOSPProfileFlag(h); }, showInt), 7, "-2",
         false},
        {"setOSPProfileFlag", query<int>([](S& s) { return s.setOSPProfileFlag(h, 1); }, showInt),
         ints({7, 1}), "-2", false},
        {"loadProfileConfig", command([](S& s) { return s.loadProfileConfig(h, "/tmp/p.json"); }),
         EncodableList{7, "/tmp/p.json"}, failed("Failed to load profile config"), true},
        {"activateProfileImageProcessing", command([](S& s) { return s.activateProfileImageProcessing(h); }),
         7, failed("Failed to activate profile image processing"), true},
        {"setISPImageProcessing", command([](S& s) { return s.setISPImageProcessing(h, 5, 1); }),
         ints({7, 5, 1}), failed("Failed to set ISP image processing"), true},
        {"setUVCImageProcessing", command([](S& s) { return s.setUVCImageProcessing(h, 14, 100, 1); }),
         ints({7, 14, 100, 1}), failed("Failed to set UVC image processing"), true},
        {"getISPImageProcessing",
         query<QMap<QString, int>>([](S& s) { return s.getISPImageProcessing(h, 6); }, showIntMap),
         ints({7, 6}), "{}", false},
        {"getUVCImageProcessing",
         query<QMap<QString, int>>([](S& s) { return s.getUVCImageProcessing(h, 9); }, showIntMap),
         ints({7, 9}), "{}", false},
        {"getISPImageProcessingRange",
         query<QMap<QString, int>>([](S& s) { return s.getISPImageProcessingRange(h, 4); }, showIntMap),
         ints({7, 4}), "{}", false},
        {"getUVCImageProcessingRange",
         query<QMap<QString, int>>([](S& s) { return s.getUVCImageProcessingRange(h, 16); }, showIntMap),
         ints({7, 16}), "{}", false},
        {"setISPImageProcessingDefault", command([](S& s) { return s.setISPImageProcessingDefault(h); }),
         ints({7}), failed("Failed to set ISP ImageProcessing default"), true},
        {"getCurrentGain", query<int>([](S& s) { return s.getCurrentGain(h); }, showInt), ints({7}), "-2",
         false},
        {"getCurrentExposure", query<int>([](S& s) { return s.getCurrentExposure(h); }, showInt), ints({7}),
         "-2", false},
        {"resetUVC", command([](S& s) { return s.resetUVC(h); }), 7, failed("Failed to reset UVC"), true},
        {"checkMcuType", query<int>([](S& s) { return s.checkMcuType(h); }, showInt), 7, "-2", false},
        {"checkProduct", query<EncodableMap>([](S& s) { return s.checkProduct(h); }, showMap), 7, "{}",
         false},
        {"isZantriCamera", query<bool>([](S& s) { return s.isZantriCamera(h); }, showBool), 7, "false",
         false},
        {"upgradeSensorFW", command([](S& s) { return s.upgradeSensorFW(h, "/fw/s.bin", {}); }),
         EncodableList{7, "/fw/s.bin"}, failed("Failed to upgrade sensor firmware"), true},
        {"upgradeFX3FW", command([](S& s) { return s.upgradeFX3FW(h, 2, "/fw/f.img", {}); }),
         EncodableList{7, 2, "/fw/f.img"}, failed("Failed to upgrade FX3 firmware"), true},
        {"upgradeUSBFirmwareWithProgramMode",
         command([](S& s) { return s.upgradeUSBFirmwareWithProgramMode(h, 1, "/fw/u.img", {}); }),
         EncodableList{7, 1, "/fw/u.img"}, failed("Failed to upgrade USB firmware with program mode"), true},
        {"runGmslMarginAlgo",
         query<EncodableMap>([](S& s) { return s.runGmslMarginAlgo(h, 3, {}); }, showMap), ints({7, 3}),
         "PlatformException(GMSL_MARGIN_START_FAILED, Failed to start GMSL link margin test, null, null)",
         false},
        {"getISPUData", query<ZnImuIspu>([](S& s) { return s.getISPUData(h); }, showImu),
         EncodableMap{{"handleId", 7}}, kNoImu, false},
        {"enableIMUMode", command([](S& s) { return s.enableIMUMode(h); }),
         EncodableMap{{"handleId", 7}, {"mode", 1}}, failed("Failed to enable IMU mode"), true},
        {"ap1302I2CWrite", command([](S& s) { return s.ap1302I2CWrite(h, 0x1000, 5); }),
         EncodableMap{{"handleId", 7}, {"regAddr", 0x1000}, {"data", 5}},
         failed("Failed to perform AP1302 I2C write"), true},
        {"ap1302I2CRead", query<int>([](S& s) { return s.ap1302I2CRead(h, 0x1000); }, showInt),
         EncodableMap{{"handleId", 7}, {"regAddr", 0x1000}}, "Exception: AP1302 I2C Read returned no answer",
         false},
        {"sensorRegisterWrite", command([](S& s) { return s.sensorRegisterWrite(h, 1, 0x3000, 9); }),
         EncodableMap{{"handleId", 7}, {"sid", 1}, {"addr", 0x3000}, {"data", 9}},
         failed("Failed to perform sensor register write"), true},
        {"sensorRegisterRead", query<int>([](S& s) { return s.sensorRegisterRead(h, 1, 0x3000); }, showInt),
         EncodableMap{{"handleId", 7}, {"sid", 1}, {"addr", 0x3000}},
         "Exception: Sensor Register Read returned no answer", false},
        {"genericI2CWrite", command([](S& s) {
             // The values after the handle become slvAddr, regLen, regAddr, dataLen and data, in
             // that order. The two data items match the dataLen of 2 and are expected as a nested
             // list.
             return s.genericI2CWrite(h, 0x36, 2, 0x100, 2, {1, 2});
         }),
         EncodableMap{{"handleId", 7},
                      {"slvAddr", 0x36},
                      {"regLen", 2},
                      {"regAddr", 0x100},
                      {"dataLen", 2},
                      {"data", ints({1, 2})}},
         failed("Failed to perform generic I2C write"), true},
        {"genericI2CRead",
         query<QList<int>>([](S& s) { return s.genericI2CRead(h, 0x36, 2, 0x100, 2); }, showInts),
         EncodableMap{{"handleId", 7}, {"slvAddr", 0x36}, {"regLen", 2}, {"regAddr", 0x100}, {"dataLen", 2}},
         "Exception: Generic I2C Read returned no answer", false},
        {"setYamlRoutes", command([](S& s) { return s.setYamlRoutes("/tmp/r.yaml"); }),
         EncodableMap{{"yamlPath", "/tmp/r.yaml"}}, failed("Failed to set YAML routes"), true},
        {"resetActiveRoutes",
         command([](S& s) { return s.resetActiveRoutes(); }),
         {},
         failed("Failed to reset active routes"),
         true},
        {"setLogLevel", command([](S& s) { return s.setLogLevel(ZnLogLevel::info); }), 2,
         failed("Failed to set log level"), true},
        {"getZantriSDKVersion",
         query<QString>([](S& s) { return s.getZantriSDKVersion(); }, showText),
         {},
         "Unknown",
         false},
    };
}

class MethodTable : public BridgeTest {};

// No answer is set on the channel here, so every row goes through the path for a missing answer.
// The same run also checks the method name and arguments of the request.
TEST_F(MethodTable, EveryMethodSendsItsArgumentShapeAndReadsAMissingAnswer) {
    const auto table = methodTable();
    // A new row needs this count and the one after the loop raised together.
    ASSERT_EQ(table.size(), 53u);
    // Collects the distinct names. If a copied row kept its old method name, the table could still
    // have 53 rows, but the set would hold 52 and the final check would fail.
    std::set<std::string> names;
    for (const auto& row : table) {
        SCOPED_TRACE(row.method);
        names.insert(row.method);
        // Drops the previous row's request, so that index 0 below belongs to this row and the size
        // check means exactly one request per call.
        channel->requests.clear();
        EXPECT_EQ(row.call(sdk), row.nullOutcome);
        // Has to be an ASSERT: the next lines read requests[0], which does not exist if the call
        // sent nothing.
        ASSERT_EQ(channel->requests.size(), 1u);
        EXPECT_EQ(channel->requests[0].method, QLatin1String(row.method));
        EXPECT_EQ(channel->requests[0].arguments, row.arguments)
            << embedder::debugString(channel->requests[0].arguments);
    }
    EXPECT_EQ(names.size(), 53u);
}

// Runs the command rows with a zero and a nonzero result code. Zero gives "ok"; 5 gives the step's
// own message with that code in it.
TEST_F(MethodTable, CommandsPassOnZeroAndNameTheStepAndCodeOtherwise) {
    for (const auto& row : methodTable()) {
        // For the other rows a number is the result itself or an answer of the wrong type, so the
        // rule that zero means success does not apply to them.
        if (!row.isCommand) continue;
        SCOPED_TRACE(row.method);
        channel->answers[row.method] = i32(0);
        EXPECT_EQ(row.call(sdk), "ok");
        channel->answers[row.method] = i32(5);
        QString expected = row.nullOutcome;
        // QString::replace changes the string in place, hence the copy of the row's text. "Failed
        // to open camera (code: -2)" becomes "Failed to open camera (code: 5)", which shows that
        // the real code is passed on.
        expected.replace("(code: -2)", "(code: 5)");
        EXPECT_EQ(row.call(sdk), expected);
    }
}

// An answer to place on the channel and the text the call should then give.
struct AnswerRow {
    // Labels the trace, because a method can appear in several rows, as isZantriCamera does.
    const char* name;
    const char* method;
    EncodableValue answer;
    Call call;
    QString outcome;
};

// Covers how answers are converted and when they are refused. A 64-bit 3 is read as the int 3, and
// fields missing from an IMU sample become 0.0. A value of the wrong type is not converted: the
// text "50" in a property map raises a FormatException that names the key, the method and the type
// found.
TEST_F(MethodTable, AnswersAreDecoded) {
    using S = ZantriSDK;
    // Two rows are easy to misread. isZantriCamera treats the answer as a result code, so 0 means
    // true and 1 means false. A negative handle is no error at this level: -5 comes back as
    // ZnCameraHandle(-5).
    const std::vector<AnswerRow> rows = {
        {"discovery texts", "discoverCameraDevices",
         EncodableList{"Cam A (/dev/video0)", "Cam B (/dev/video2)"},
         query<QStringList>([](S& s) { return s.discoverCameraDevices(); }, showTexts),
         "[Cam A (/dev/video0), Cam B (/dev/video2)]"},
        {"negative handle kept", "initializeCameraDevice", -5,
         query<ZnCameraHandle>([](S& s) { return s.initializeCameraDevice(0); }, showHandle),
         "ZnCameraHandle(-5)"},
        {"formats", "getFormatList",
         EncodableList{
             EncodableMap{
                 {"mediatypeIdx", 0}, {"width", 640}, {"height", 480}, {"framerate", 30}, {"format", 4}},
             EncodableMap{{"width", 1280}, {"height", 720}, {"framerate", 60}, {"format", 1}}},
         query<QList<EncodableMap>>([](S& s) { return s.getFormatList(h); }, showFormats),
         "[ZnFormat(640x480@30fps, mjpg), ZnFormat(1280x720@60fps, yuy2)]"},
        {"int64 integer", "getUSBDeviceSpeed", int64_t(3),
         query<int>([](S& s) { return s.getUSBDeviceSpeed(h); }, showInt), "3"},
        {"zantri camera", "isZantriCamera", i32(0),
         query<bool>([](S& s) { return s.isZantriCamera(h); }, showBool), "true"},
        {"not a zantri camera", "isZantriCamera", 1,
         query<bool>([](S& s) { return s.isZantriCamera(h); }, showBool), "false"},
        {"property map", "getUVCImageProcessing", EncodableMap{{"value", 50}, {"flag", 1}},
         query<QMap<QString, int>>([](S& s) { return s.getUVCImageProcessing(h, 0); }, showIntMap),
         "{flag: 1, value: 50}"},
        {"property map with a text value", "getISPImageProcessing", EncodableMap{{"value", "50"}},
         query<QMap<QString, int>>([](S& s) { return s.getISPImageProcessing(h, 0); }, showIntMap),
         "FormatException: Unexpected value of \"value\" in the answer to getISPImageProcessing: String"},
        {"map order kept", "checkProduct", EncodableMap{{"product_name", "ZC-0821"}, {"color_type", "mono"}},
         query<EncodableMap>([](S& s) { return s.checkProduct(h); }, showMap),
         "{\"product_name\": \"ZC-0821\", \"color_type\": \"mono\"}"},
        {"map with a number key", "getBootdataHeaderV2", EncodableMap{{1, "x"}},
         query<EncodableMap>([](S& s) { return s.getBootdataHeaderV2(h); }, showMap),
         "FormatException: Unexpected key in the answer to getBootdataHeaderV2: 1"},
        {"imu sample", "getISPUData", EncodableMap{{"x", 0.5}, {"yaw", 30.0}},
         query<ZnImuIspu>([](S& s) { return s.getISPUData(h); }, showImu),
         "ZnImuIspu(x: 0.5, y: 0.0, z: 0.0, w: 0.0, yaw: 30.0, pitch: 0.0, roll: 0.0)"},
        {"text answered with a number", "getDeviceName", 5,
         query<QString>([](S& s) { return s.getDeviceName(h); }, showText),
         "FormatException: Unexpected answer to getDeviceName: int"},
        {"result code answered with text", "closeCamera", "0", command([](S& s) { return s.closeCamera(h); }),
         "FormatException: Unexpected answer to closeCamera: String"},
        {"version", "getZantriSDKVersion", "3.2.1",
         query<QString>([](S& s) { return s.getZantriSDKVersion(); }, showText), "3.2.1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Leaves this row's answer as the single one set, so a call that used another method name
        // could not pick up an answer from an earlier row.
        channel->answers.clear();
        channel->answers[row.method] = row.answer;
        EXPECT_EQ(row.call(sdk), row.outcome);
    }
}

// An exception from the channel must not be rewritten into the "Failed to start streaming (code:
// ...)" form used for result codes. Callers can then still tell a timeout by its code.
TEST_F(MethodTable, ChannelErrorsReachTheCallerUnchanged) {
    // The return type has to be written out: the body only throws, so it would otherwise be
    // deduced as void.
    channel->scripts["startStreaming"] = [](const EncodableValue&) -> EncodableValue {
        throw ChannelPlatformException(
            "NATIVE_TIMEOUT", QStringLiteral("startStreaming timed out after 3000 ms"), EncodableValue(7));
    };
    // A try block is used instead of EXPECT_THROW because the code and the text of the caught
    // exception are checked as well.
    try {
        await(sdk.startStreaming(h));
        // Reached when await returns normally, which would mean that the error was swallowed.
        FAIL() << "no error";
    } catch (const ChannelPlatformException& e) {
        // The code is checked apart from the text, since it is the part a caller can branch on. In
        // the text, the 7 given as third constructor argument follows the message.
        EXPECT_EQ(e.code(), "NATIVE_TIMEOUT");
        EXPECT_EQ(e.toText(),
                  "PlatformException(NATIVE_TIMEOUT, startStreaming timed out after 3000 ms, 7, null)");
    }
}

}  // namespace
}  // namespace zv::test
