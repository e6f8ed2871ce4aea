/*
 * Drives the Bralix data source through an HTTP client against a simulated camera on loopback, and
 * checks what is sent, returned and logged. A table with one row per operation feeds three loops:
 * regular, malformed and hostile answers. A round resets the camera, prepares its state, sets a
 * fault where one is wanted, makes the call and then reads the camera's request log and the
 * captured log lines; the reset has to come first, since it wipes them all. The remaining tests
 * cover single rules: upload size, address checks, path escaping, loose answers, time limits and
 * the shared provider.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "bralix_test_support.h"
#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "features/bralix/data/datasources/bralix_remote_data_source_impl.h"
#include "features/bralix/di/bralix_data_source_provider.h"
#include "features/bralix/domain/entities/bralix_built_model_package.h"
#include "support/bralix_camera_rig.h"
#include "support/full_backlog_port.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

using DataSource = BralixRemoteDataSource;
using Call = std::function<QCoro::Task<QString>(DataSource&, QString ip, int port)>;

const QString kDataSourceTag = QStringLiteral("BralixDataSource");

// A simulated camera on 127.0.0.2 (a free port) and a data source over a fresh client.
class BralixDataSourceTest : public ::testing::Test {
protected:
    // The address and port are read from the camera after the rig has started and not before. The
    // ASSERTs end the set-up at the first failure, and GoogleTest then skips the test body.
    void SetUp() override {
        ASSERT_TRUE(rig.start());
        ip = camera->address();
        port = camera->httpPort();
        ASSERT_TRUE(tmp.isValid());
        packagePath = tmp.path() + "/model.zip";
        // f is closed by its destructor when SetUp returns, so the package is complete on disk
        // before a test uploads it.
        QFile f(packagePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(modelPackageZip());
    }

    // The camera as it starts, with no faults and an empty request log.
    void resetCamera() {
        // The regular answer to GET /system/status in this state names "Bralix Sim 1", which the
        // operation table expects word for word.
        camera->state() = bralixsim::defaultCameraState(1);
        camera->clearFaults();
        camera->clearRequests();
        log.clear();
    }

    std::vector<LogCapture::Entry> errorsLogged() const {
        std::vector<LogCapture::Entry> out;
        for (const auto& e : log.withTag(kDataSourceTag)) {
            if (e.level == LogLevel::error) out.push_back(e);
        }
        return out;
    }

    // rig stands before camera because camera is initialised from it, and members are built in the
    // order in which they are declared.
    test::BralixCameraRig rig;
    bralixsim::SimCamera* camera = rig.camera();
    QString ip;
    int port = 0;
    QTemporaryDir tmp;
    QString packagePath;
    // The camera is on loopback, yet a busy machine may not get a connection through within the
    // shared client's 3 s; no test here is about that limit, so the client has a patient one.
    HttpClient client{HttpClientDefaults{.connectTimeoutMs = 120000}};
    // Built over client, so client has to be declared first: it then exists before source and is
    // destroyed after it.
    BralixRemoteDataSourceImpl source{client};
    LogCapture log;
};

// Sets the body alone; the status and the other fields keep their defaults, so this is an ordinary
// answer with other content.
bralixsim::HttpFault answerWith(const QByteArray& body) {
    bralixsim::HttpFault f;
    f.body = body;
    return f;
}

bralixsim::HttpFault refusedWith(int status) {
    bralixsim::HttpFault f;
    f.status = status;
    return f;
}

// The bytes are the whole answer, from the status line on, so the caller has to supply headers and
// framing that agree with the body, or that disagree on purpose as the bad chunk size does.
bralixsim::HttpFault rawAnswer(const QByteArray& bytes) {
    bralixsim::HttpFault f;
    f.raw = bytes;
    return f;
}

// One row of operationTable: how to make the call, what the camera must receive, and what must
// come back or be logged. Three tests loop over the rows, so an operation added here is checked
// against regular, malformed and hostile answers at once.
struct OperationCase {
    const char* name = "";
    QString route{};  // the camera's route, for faults
    // The outcome comes back as text whatever type the operation returns, so one signature and one
    // comparison serve the whole table. Operations without a result give "done".
    Call call{};
    // Runs after the camera is reset. The default does nothing instead of being empty, because
    // calling an empty std::function throws.
    std::function<void(bralixsim::CameraState&)> prepare = [](bralixsim::CameraState&) {};
    QByteArray method{};
    QByteArray path{};  // as sent
    QByteArray body{};  // as sent; empty for none (the upload is checked by its parts)
    QString result{};   // of the camera's regular answer
    QString logMessage{};
    LogData logData{};
    // Covers the content alone: an empty body or JSON of another shape then counts as success,
    // while a refused status, text that is no JSON and the hostile answers still fail.
    bool ignoresAnswer = false;
    QByteArray wrongShape{};     // a JSON answer of the wrong shape
    QString wrongShapeResult{};  // empty: the wrong shape fails with a FormatException
};

// QString::arg puts the loaded flag in place of %1: "false" for the listed model, "true" for the
// same model once it has been loaded.
const char* kModel =
    R"({"id":"m1","name":"Detector","type":"detection","source":"demo","status":"ready","support_level":"full",)"
    R"("can_load":true,"loaded":%1,"adapter":null,"pipeline_supported":true,"metadata_supported":true,)"
    R"("metadata_type":null,"validation_errors":[]})";

// Replaces the whole list, so the answer holds exactly one model. The values that kModel shows
// beyond id, name and type, such as the source demo, come from the defaults of ModelRecord.
void oneModel(bralixsim::CameraState& s) {
    bralixsim::ModelRecord m;
    m.id = "m1";
    m.name = "Detector";
    m.type = "detection";
    s.models = {m};
}

// Live exposure and gain readings are fixed while the exposure is manual.
void manualExposure(bralixsim::CameraState& s) { s.setting("exposure_mode")->value = 0; }

// clang-format off
std::vector<OperationCase> operationTable(const QString& ip, int port, const QString& packagePath) {
    const LogData camera{{"ipAddress", ip}, {"port", port}};
    // Rows that expect the address and port use camera as it is; setting the OSP flag is expected
    // to log the flag text as well.
    LogData flagData = camera;
    flagData.emplace_back("flag", "enabled_and_save");
    // The numbers in a call differ from one another, so swapped arguments show up: startStream
    // gets 60, 1080, 1920 as framerate, height and width, and the body must read width 1920,
    // height 1080, framerate 60. The wrong shapes are valid JSON, since broken text is tested
    // separately. The upload row copies packagePath into its lambda because the lambda outlives
    // this function.
    return {
        {.name = "getSystemStatus", .route = "GET /system/status",
         .call = [](DataSource& d, QString i, int p) { return textOf(d.getSystemStatus(i, p)); },
         .method = "GET", .path = "/system/status",
         .result = R"({"initialized":true,"device_name":"Bralix Sim 1"})",
         .logMessage = "Failed to get system status", .wrongShape = R"([true,"x"])"},
        {.name = "getCodecs", .route = "GET /stream/codecs",
         .call = [](DataSource& d, QString i, int p) { return textOf(d.getCodecs(i, p)); },
         .prepare = [](bralixsim::CameraState& s) { s.codecs = {{"h264", "H.264", true}, {"h265", "H.265", false}}; },
         .method = "GET", .path = "/stream/codecs",
         .result = R"({"codecs":[{"name":"h264","description":"H.264","available":true},)"
                   R"({"name":"h265","description":"H.265","available":false}]})",
         .logMessage = "Failed to get codecs", .wrongShape = R"("codecs")"},
        {.name = "getStreamFormats", .route = "GET /stream/formats",
         .call = [](DataSource& d, QString i, int p) { return textOf(d.getStreamFormats(i, p)); },
         .prepare = [](bralixsim::CameraState& s) { s.formats = {{"NV12", 1280, 720, 30}, {"MJPG", 640, 480, 15}}; },
         .method = "GET", .path = "/stream/formats",
         .result = R"([{"format":"NV12","width":1280,"height":720,"framerate":30},)"
                   R"({"format":"MJPG","width":640,"height":480,"framerate":15}])",
         .logMessage = "Failed to get stream formats", .wrongShape = R"({"formats":{"format":"NV12"}})"},
        {.name = "getStreamStatus", .route = "GET /stream/status",
         .call = [](DataSource& d, QString i, int p) { return textOf(d.getStreamStatus(i, p)); },
         .method = "GET", .path = "/stream/status",
         .result = R"({"running":false,"width":1920,"height":1080,"framerate":30,"codec":"h264","rtsp_url":null})",
         .logMessage = "Failed to get stream status", .wrongShape = "[]"},
        {.name = "startStream", .route = "POST /stream/start",
         .call = [](DataSource& d, QString i, int p) { return textOf(d.startStream(i, p, "mjpeg", "NV12", 60, 1080, 1920)); },
         .method = "POST", .path = "/stream/start",
         .body = R"({"width":1920,"height":1080,"framerate":60,"format":"NV12","codec":"mjpeg"})",
         .result = R"({"message":"Stream started"})",
         .logMessage = "Failed to start stream", .wrongShape = "42"},
        {.name = "stopStream", .route = "POST /stream/stop",
         .call = [](DataSource& d, QString i, int p) { return textOf(d.stopStream(i, p)); },
         .method = "POST", .path = "/stream/stop", .result = "done",
         .logMessage = "Failed to stop stream", .ignoresAnswer = true, .wrongShape = R"(["ignored"])",
         .wrongShapeResult = "done"},
        {.name = "updateStreamFormat", .route = "PUT /stream/format",
         .call = [](DataSource& d, QString i, int p) { return textOf(d.updateStreamFormat(i, p, "NV12", 30, 720, 1280)); },
         .method = "PUT", .path = "/stream/format",
         .body = R"({"format":"NV12","width":1280,"height":720,"framerate":30})", .result = "done",
         .logMessage = "Failed to update stream format", .ignoresAnswer = true, .wrongShape = R"("fine")",
         .wrongShapeResult = "done"},
        {.name = "updateCodec", .route = "PUT /stream/codec",
         .call = [](DataSource& d, QString i, int p) { return textOf(d.updateCodec(i, p, "mjpeg")); },
         .method = "PUT", .path = "/stream/codec", .body = R"({"codec":"mjpeg"})", .result = "done",
         .logMessage = "Failed to update codec", .ignoresAnswer = true, .wrongShape = "null",
         .wrongShapeResult = "done"},
        {.name = "getAIModels", .route = "GET /ai/models",
         .call = [](DataSource& d, QString i, int p) { return textOf(d.getAIModels(i, p)); },
         .prepare = oneModel, .method = "GET", .path = "/ai/models",
         .result = "[" + QString(kModel).arg("false") + "]",
         .logMessage = "Failed to get AI models", .wrongShape = R"({"models":[{"id":"m1"},"m2"]})"},
        {.name = "loadAIModelById", .route = "POST /ai/models/{id}/load",
         .call = [](DataSource& d, QString i, int p) { return textOf(d.loadAIModelById(i, p, "m1")); },
         .prepare = oneModel, .method = "POST", .path = "/ai/models/m1/load",
         .result = QString(kModel).arg("true"),
         .logMessage = "Failed to load AI model by id", .logData = {{"modelId", "m1"}},
         .wrongShape = R"({"model":"m1"})"},
        {.name = "uploadAIModelPackage", .route = "POST /ai/models/upload",
         .call = [packagePath](DataSource& d, QString i, int p) { return textOf(d.uploadAIModelPackage(i, p, packagePath)); },
         .method = "POST", .path = "/ai/models/upload",
         .result = R"({"id":"uploaded-1","name":"Test detector","type":"detection","source":"uploaded",)"
                   R"("status":"ready","support_level":"full","can_load":true,"loaded":false,)"
                   R"("adapter":"ssd_mobilenet_v2","pipeline_supported":true,"metadata_supported":true,)"
                   R"("metadata_type":"detection","validation_errors":[]})",
         .logMessage = "Failed to upload AI model package", .wrongShape = R"(["uploaded-1"])"},
        {.name = "getIspSetting", .route = "GET /image/settings/{name}",
         .call = [](DataSource& d, QString i, int p) { return textOf(d.getIspSetting(i, p, "sharpness")); },
         .method = "GET", .path = "/image/settings/sharpness",
         .result = R"({"id":11,"name":"sharpness","supported":true,"value":50,"is_auto":false})",
         .logMessage = "Failed to get ISP setting: sharpness", .wrongShape = R"([{"id":1}])"},
        {.name = "updateIspSetting", .route = "PUT /image/settings/{name}",
         .call = [](DataSource& d, QString i, int p) { return textOf(d.updateIspSetting(i, p, "sharpness", 70)); },
         .method = "PUT", .path = "/image/settings/sharpness", .body = R"({"value":70})",
         .result = R"({"id":11,"name":"sharpness","supported":true,"value":70,"is_auto":false})",
         .logMessage = "Failed to update ISP setting: sharpness", .wrongShape = R"("set")"},
        {.name = "getIspSettingRange", .route = "GET /image/settings/{name}/range",
         .call = [](DataSource& d, QString i, int p) { return textOf(d.getIspSettingRange(i, p, "sharpness")); },
         .method = "GET", .path = "/image/settings/sharpness/range",
         .result = R"({"name":"sharpness","supported":true,"min":0,"max":100,"step":1,"default":50})",
         .logMessage = "Failed to get ISP setting range: sharpness", .wrongShape = "true"},
        {.name = "resetIspSettings", .route = "POST /image/settings/reset",
         .call = [](DataSource& d, QString i, int p) { return textOf(d.resetIspSettings(i, p)); },
         .method = "POST", .path = "/image/settings/reset", .result = "done",
         .logMessage = "Failed to reset ISP settings", .ignoresAnswer = true, .wrongShape = "[1]",
         .wrongShapeResult = "done"},
        {.name = "getCurrentGain", .route = "GET /image/current-gain",
         .call = [](DataSource& d, QString i, int p) { return textOf(d.getCurrentGain(i, p)); },
         .prepare = manualExposure, .method = "GET", .path = "/image/current-gain", .result = "100",
         .logMessage = "Failed to get current gain", .wrongShape = R"({"current_gain":12.5})"},
        {.name = "getCurrentExposure", .route = "GET /image/current-exposure",
         .call = [](DataSource& d, QString i, int p) { return textOf(d.getCurrentExposure(i, p)); },
         .prepare = manualExposure, .method = "GET", .path = "/image/current-exposure", .result = "10000",
         .logMessage = "Failed to get current exposure", .wrongShape = R"({"current_exposure":"9000"})"},
        {.name = "loadProfileConfig", .route = "PUT /profile/config",
         .call = [](DataSource& d, QString i, int p) {
             // The keys are sent in the order given and the negative number unchanged; the body is
             // compared as text, so a reordering would fail.
             return textOf(d.loadProfileConfig(i, p, Json::parse(R"({"ProfileName":"P1","ISPProfiles":{"Zoom":3,"Brightness":-2}})")));
         },
         .method = "PUT", .path = "/profile/config",
         .body = R"({"ProfileName":"P1","ISPProfiles":{"Zoom":3,"Brightness":-2}})",
         .result = R"({"message":"Profile config loaded"})",
         .logMessage = "Failed to load profile config", .logData = camera, .wrongShape = R"(["accepted"])",
         .wrongShapeResult = R"({"data":["accepted"]})"},
        {.name = "activateImageProcessing", .route = "POST /profile/activate/image-processing",
         .call = [](DataSource& d, QString i, int p) { return textOf(d.activateImageProcessing(i, p)); },
         .prepare = [](bralixsim::CameraState& s) { s.profileConfig = R"({"ProfileName":"P1"})"; },
         .method = "POST", .path = "/profile/activate/image-processing", .result = "done",
         .logMessage = "Failed to activate image processing", .logData = camera, .ignoresAnswer = true,
         .wrongShape = R"("ok")", .wrongShapeResult = "done"},
        {.name = "getOspProfileConfig", .route = "GET /profile/osp/config",
         .call = [](DataSource& d, QString i, int p) { return textOf(d.getOspProfileConfig(i, p)); },
         .prepare = [](bralixsim::CameraState& s) { s.ospProfile = R"({"ProfileName":"Saved","ProfileVersion":"2"})"; },
         .method = "GET", .path = "/profile/osp/config", .result = R"({"ProfileName":"Saved","ProfileVersion":"2"})",
         .logMessage = "Failed to get profile config", .logData = camera, .wrongShape = "[]"},
        {.name = "getOSPProfileFlag", .route = "GET /profile/osp/flag",
         .call = [](DataSource& d, QString i, int p) { return textOf(d.getOSPProfileFlag(i, p)); },
         .prepare = [](bralixsim::CameraState& s) { s.ospFlag = "enabled"; },
         .method = "GET", .path = "/profile/osp/flag", .result = R"({"flag":"enabled"})",
         .logMessage = "Failed to get OSP profile flag", .logData = camera, .wrongShape = R"({"flag":true})"},
        {.name = "setOSPProfileFlag", .route = "PUT /profile/osp/flag",
         .call = [](DataSource& d, QString i, int p) {
             return textOf(d.setOSPProfileFlag(i, p, OspProfileFlagDto(OspProfileFlagDto::kEnabledAndSave)));
         },
         .method = "PUT", .path = "/profile/osp/flag", .body = R"({"flag":"enabled_and_save"})", .result = "done",
         .logMessage = "Failed to set OSP profile flag", .logData = flagData, .ignoresAnswer = true,
         .wrongShape = "false", .wrongShapeResult = "done"},
    };
}
// clang-format on

TEST_F(BralixDataSourceTest, EveryOperationSendsItsRequestAndReadsItsAnswer) {
    const auto table = operationTable(ip, port, packagePath);
    // A row that got lost would shrink three tests without failing them, so the number of rows is
    // fixed here. It has to grow with the table.
    ASSERT_EQ(table.size(), 22u);
    for (const OperationCase& c : table) {
        SCOPED_TRACE(c.name);
        // The order matters: the reset restores the default state and would undo what prepare sets
        // up.
        resetCamera();
        c.prepare(camera->state());
        EXPECT_EQ(await(c.call(source, ip, port)), c.result);

        ASSERT_EQ(camera->requests().size(), 1) << "one request, no retry";
        const bralixsim::RequestRecord& r = camera->requests().first();
        EXPECT_EQ(r.method, c.method);
        // rawPath is the escaped path from the wire and route the pattern the camera matched, for
        // example /image/settings/sharpness against GET /image/settings/{name}.
        EXPECT_EQ(r.rawPath, c.path);
        EXPECT_EQ(r.route, c.route);
        EXPECT_EQ(r.header("Accept"), "application/json");
        // The multipart boundary is not known beforehand, so the header is compared by its start
        // and the body by its part: one file named package, sent as model.zip without its folder,
        // with its bytes unchanged.
        if (c.route == "POST /ai/models/upload") {
            EXPECT_TRUE(r.header("Content-Type").startsWith("multipart/form-data; boundary="))
                << r.header("Content-Type").toStdString();
            ASSERT_EQ(r.parts.size(), 1);
            EXPECT_EQ(r.parts[0].name, "package");
            EXPECT_EQ(r.parts[0].fileName, "model.zip");
            EXPECT_EQ(r.parts[0].data, modelPackageZip());
        } else {
            EXPECT_EQ(r.header("Content-Type"), "application/json");
            EXPECT_EQ(r.body, c.body);
        }
        EXPECT_TRUE(errorsLogged().empty());
    }
}

// Runs the 22 rows against five bad answers each, 110 rounds. A round ends either in success
// without an error line or in one failure whose text equals that of the one logged error.
TEST_F(BralixDataSourceTest, EveryFailureIsLoggedOnceAndLeavesUnchanged) {
    struct Answer {
        const char* name;
        std::function<bralixsim::HttpFault(const OperationCase&)> fault;
        // The status a failure carries when it is a refused answer; absent for a body that is no answer.
        std::optional<int> status;
    };
    // The target is a route on the same camera that answers properly, so a client that followed
    // the redirect would leave a second request in the log and might even report success.
    const QByteArray redirect = "HTTP/1.1 302 Found\r\nLocation: http://" + ip.toLatin1() + ":" +
                                QByteArray::number(port) +
                                "/system/status\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    const std::vector<Answer> answers{
        {"status 500", [](const OperationCase&) { return refusedWith(500); }, 500},
        {"redirect", [&](const OperationCase&) { return rawAnswer(redirect); }, 302},
        {"not JSON", [](const OperationCase&) { return answerWith(QByteArray("<html>oops</html>")); },
         std::nullopt},
        {"wrong shape", [](const OperationCase& c) { return answerWith(c.wrongShape); }, std::nullopt},
        {"empty body", [](const OperationCase&) { return answerWith(QByteArray("")); }, std::nullopt},
    };

    for (const OperationCase& c : operationTable(ip, port, packagePath)) {
        for (const Answer& a : answers) {
            SCOPED_TRACE(std::string(c.name) + " / " + a.name);
            resetCamera();
            c.prepare(camera->state());
            // Comes after the reset, which clears the faults, and is keyed by route, so it hits
            // this row's request.
            camera->setFault(c.route, a.fault(c));

            QString result;
            const std::exception_ptr failure = failureOf([&] { result = await(c.call(source, ip, port)); });
            EXPECT_EQ(camera->requests().size(), 1) << "a redirect is not followed";

            // A wrong shape succeeds where the row names a result for it, and an empty body where
            // the answer is ignored. loadProfileConfig shows why the two differ: it wraps
            // ["accepted"] as {"data":["accepted"]}, yet an empty body is a failure for it, as it
            // does read its answer.
            const bool succeeds = (QByteArray(a.name) == "wrong shape" && !c.wrongShapeResult.isEmpty()) ||
                                  (QByteArray(a.name) == "empty body" && c.ignoresAnswer);
            if (succeeds) {
                EXPECT_FALSE(failure);
                EXPECT_EQ(result, QByteArray(a.name) == "empty body" ? QString("done") : c.wrongShapeResult);
                EXPECT_TRUE(errorsLogged().empty());
                continue;
            }
            ASSERT_TRUE(failure);
            // A refused status, 302 included, comes out as an HttpException with its code. A body
            // that cannot be read, or has the wrong shape, is a FormatException, so callers can
            // tell the two apart.
            if (a.status) {
                const auto http = as<HttpException>(failure);
                ASSERT_TRUE(http) << errorText(failure).toStdString();
                EXPECT_EQ(http->kind(), HttpErrorKind::badResponse);
                EXPECT_EQ(http->statusCode(), a.status);
            } else {
                EXPECT_TRUE(as<FormatException>(failure)) << errorText(failure).toStdString();
            }
            const auto logged = errorsLogged();
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_EQ(logged[0].message, c.logMessage);
            EXPECT_EQ(logged[0].error, errorText(failure)) << "the logged failure is the one that comes out";
            EXPECT_EQ(dataKeys(logged[0].data), dataKeys(c.logData));
            for (const auto& [key, value] : c.logData)
                EXPECT_EQ(logged[0].value(key), value) << key.toStdString();
        }
    }
}

// A hostile camera's answers: nested 200,000 lists deep (400 KB), 100 MB long with or without a
// length, an unreadable chunk size. Every operation fails with the reason, none crashes, none takes
// more than its limit, and none that ignores its answer reports success.
TEST_F(BralixDataSourceTest, HostileAnswersFailEveryOperationWithTheirReason) {
    struct Answer {
        const char* name;
        bralixsim::HttpFault fault;
        QString text;  // the start of the failure's text
    };
    bralixsim::HttpFault deep;
    // Opening and closing brackets for 200,000 lists come to the 400 KB named above, and the
    // expected text shows that the depth is what gets this answer refused, not the size.
    deep.nestDepth = 200000;
    bralixsim::HttpFault flood;
    flood.floodBytes = 100 * 1000 * 1000;
    // Copied after floodBytes is set, so it sends the same 100 MB and differs in leaving the
    // length unannounced. The limit must hold then too, by counting what arrives.
    bralixsim::HttpFault unannounced = flood;
    unannounced.floodUnannounced = true;
    // The texts are beginnings, since what follows the address varies with the operation. In the
    // last answer zz stands where a hexadecimal chunk size belongs.
    const std::vector<Answer> answers{
        {"200,000 levels", deep, "FormatException: answer nested too deeply: more than 64 levels"},
        {"100 MB", flood, "HttpException [answer too large]: Answer of http://" + ip},
        {"100 MB without a length", unannounced, "HttpException [answer too large]: Answer of http://" + ip},
        {"bad chunk size",
         rawAnswer("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n"
                   "Connection: close\r\n\r\nzz\r\n{}\r\n0\r\n\r\n"),
         "HttpException [connection error]: Unreadable chunked answer from http://" + ip},
    };
    for (const OperationCase& c : operationTable(ip, port, packagePath)) {
        for (const Answer& a : answers) {
            SCOPED_TRACE(std::string(c.name) + " / " + a.name);
            resetCamera();
            c.prepare(camera->state());
            camera->setFault(c.route, a.fault);
            const std::exception_ptr failure = failureOf([&] { await(c.call(source, ip, port), 20000); });
            ASSERT_TRUE(failure) << "an unreadable answer is no success";
            EXPECT_TRUE(errorText(failure).startsWith(a.text)) << errorText(failure).toStdString();
            const auto logged = errorsLogged();
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_EQ(logged[0].message, c.logMessage);
        }
    }
    // "answer too large" is the body reader stopping at its limit. How many bytes the camera got
    // out meanwhile is no measure of it: that depends on the socket buffers and on how soon Qt's
    // network thread drops the connection after the abort, so it is not checked.
}

// The camera takes packages up to 256 MiB and closes on a larger one mid-upload: such a package is
// refused before a byte is sent, with the limit named.
TEST_F(BralixDataSourceTest, APackageOverTheCamerasLimitIsRefusedBeforeUpload) {
    const QString big = tmp.path() + "/big.zip";
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over: 256 * 1024 * 1024 is 268435456, and the file has 268435457, the two
        // numbers in the expected text.
        ASSERT_TRUE(f.resize(kBralixMaxModelPackageBytes + 1));  // sparse: nothing is written
    }
    const std::exception_ptr failure = failureOf([&] { await(source.uploadAIModelPackage(ip, port, big)); });
    ASSERT_TRUE(as<ArgumentError>(failure));
    EXPECT_EQ(errorText(failure), "Invalid argument(s): Model package " + big +
                                      " is 268435457 bytes, more than the camera's limit of 256 MiB "
                                      "(268435456 bytes)");
    // An empty request log right after the failure could merely mean that a stray request is still
    // on its way, so the log is read after settle().
    settle();
    EXPECT_TRUE(camera->requests().isEmpty());
    ASSERT_EQ(errorsLogged().size(), 1u);
    EXPECT_EQ(errorsLogged()[0].message, "Failed to upload AI model package");
}

TEST_F(BralixDataSourceTest, AFlagAnswerThatIsNoFlagFailsWithTheRecordsText) {
    struct Case {
        QByteArray answer;
        QString error;
    };
    // A flag that is missing or no text fails as a payload, while a text outside the known ones is
    // named in the message. Case counts: ENABLED is refused although enabled is accepted in the
    // operation table.
    const std::vector<Case> cases{
        {R"({"flag":true})", "FormatException: Invalid OSP profile flag payload"},
        {R"({"other":"enabled"})", "FormatException: Invalid OSP profile flag payload"},
        {R"({"flag":"ENABLED"})", "FormatException: Unsupported OSP profile flag: ENABLED"},
    };
    for (const Case& c : cases) {
        log.clear();
        camera->setFault("GET /profile/osp/flag", answerWith(c.answer));
        const auto failure = failureOf([&] { await(source.getOSPProfileFlag(ip, port)); });
        EXPECT_EQ(errorText(failure), c.error) << c.answer.toStdString();
        EXPECT_EQ(errorsLogged().size(), 1u);
    }
}

TEST_F(BralixDataSourceTest, AnAddressThatWouldMoveTheRequestIsRefused) {
    // Addresses come from discovery replies: text that names another path or port is not sent.
    for (const QString& address : {ip + ":" + QString::number(port) + "/image/settings/zoom#", ip + "/x?",
                                   QString("user@") + ip, QString()}) {
        // Put into a URL, the first text ends in zoom# and would turn the real port and path into
        // a fragment, leaving a request for /image/settings/zoom. With /x? they would become a
        // query, user@ adds user information, and the empty text leaves no host.
        const auto failure = failureOf([&] { await(source.getSystemStatus(address, port)); });
        EXPECT_EQ(errorText(failure), "Invalid argument(s): Not a camera address: " + address);
    }
    EXPECT_TRUE(camera->requests().isEmpty());
    // The log is not cleared between the four addresses, so one error line for each adds up to
    // four.
    EXPECT_EQ(errorsLogged().size(), 4u);
}

TEST_F(BralixDataSourceTest, PathParametersStayOneSegment) {
    bralixsim::ImageSetting odd;
    // The slash is the critical character: sent as it is, it would split the name into two path
    // segments. The space must be escaped as well.
    odd.name = "a/b c";
    odd.id = 99;
    odd.max = 10;
    camera->state().settings.append(odd);
    bralixsim::ModelRecord model;
    model.id = "vendor/model 1";
    model.name = "Odd";
    model.type = "detection";
    camera->state().models.append(model);

    EXPECT_EQ(await(source.getIspSetting(ip, port, "a/b c")).id, 99);
    EXPECT_EQ(await(source.updateIspSetting(ip, port, "a/b c", 4)).value, 4);
    EXPECT_EQ(await(source.getIspSettingRange(ip, port, "a/b c")).max, 10);
    EXPECT_EQ(text(await(source.loadAIModelById(ip, port, "vendor/model 1"))["id"]), "\"vendor/model 1\"");

    const auto& requests = camera->requests();
    ASSERT_EQ(requests.size(), 4);
    // A slash becomes %2F and a space %20, while the slashes that part the segments, as before
    // range and load, stay plain.
    const std::vector<std::pair<QByteArray, QString>> expected{
        {"/image/settings/a%2Fb%20c", "GET /image/settings/{name}"},
        {"/image/settings/a%2Fb%20c", "PUT /image/settings/{name}"},
        {"/image/settings/a%2Fb%20c/range", "GET /image/settings/{name}/range"},
        {"/ai/models/vendor%2Fmodel%201/load", "POST /ai/models/{id}/load"},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(requests[i].rawPath, expected[i].first);
        EXPECT_EQ(requests[i].route, expected[i].second);
    }
    // Segments count from 0, so index 2 follows image and settings, or ai and models. The camera
    // gets the name back in one piece, slash included.
    EXPECT_EQ(requests[0].segments.value(2), "a/b c");
    EXPECT_EQ(requests[3].segments.value(2), "vendor/model 1");
}

TEST_F(BralixDataSourceTest, UpdateIspSettingWritesItsTwoInformationLines) {
    await(source.updateIspSetting(ip, port, "zoom", 200));
    QStringList lines;
    // Information lines are collected in the order of logging, which the two comparisons below
    // depend on: first the value asked for, then the camera's answer as JSON.
    for (const auto& e : log.withTag(kDataSourceTag)) {
        if (e.level == LogLevel::info) lines << e.message;
    }
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "updateIspSetting: zoom, value=200");
    EXPECT_EQ(
        lines[1],
        R"(updateIspSetting response: {"id":18,"name":"zoom","supported":true,"value":200,"is_auto":false})");
}

TEST_F(BralixDataSourceTest, AnswersOfLooseShape) {
    // A profile upload answered by anything but an object comes back under "data".
    for (const QByteArray& answer :
         {QByteArray(R"([1,"a"])"), QByteArray(R"("ok")"), QByteArray("5"), QByteArray("null")}) {
        // The answer is already JSON and is put in unquoted: 5 must come back as {"data":5} and
        // null as {"data":null}.
        camera->setFault("PUT /profile/config", answerWith(answer));
        EXPECT_EQ(text(await(source.loadProfileConfig(ip, port, Json::object()))),
                  QString::fromUtf8("{\"data\":" + answer + "}"));
    }

    struct ModelsCase {
        QByteArray answer;
        std::optional<size_t> count;  // absent: fails
    };
    // An empty list is a good answer with no models. A models key that is missing, null or an
    // object is a failure, so a broken answer is not mistaken for a camera without models.
    for (const ModelsCase& c : std::vector<ModelsCase>{{R"({"models":[]})", 0},
                                                       {R"({"models":[{"id":"a"},{"id":"b"}]})", 2},
                                                       {R"({"other":[]})", std::nullopt},
                                                       {R"({"models":{"id":"a"}})", std::nullopt},
                                                       {R"({"models":null})", std::nullopt}}) {
        camera->setFault("GET /ai/models", answerWith(c.answer));
        std::vector<Json> models;
        const auto failure = failureOf([&] { models = await(source.getAIModels(ip, port)); });
        EXPECT_EQ(!failure, c.count.has_value()) << c.answer.toStdString();
        if (c.count) {
            EXPECT_EQ(models.size(), *c.count) << c.answer.toStdString();
        }
    }

    // The stream formats list is handed on as it is; its entries are the caller's to check.
    camera->setFault("GET /stream/formats", answerWith(QByteArray(R"({"formats":[{"format":"NV12"},7]})")));
    EXPECT_EQ(text(await(source.getStreamFormats(ip, port))), R"([{"format":"NV12"},7])");

    // Live readings must be integers of the 32-bit range.
    struct GainCase {
        QByteArray answer;
        std::optional<int> value;
    };
    // 12.0 and 3e9 are written as floating-point numbers and refused although their values are
    // whole. 3000000000 is an integer but lies above 2147483647, the largest signed 32-bit value,
    // and must fail instead of wrapping.
    for (const GainCase& c : std::vector<GainCase>{{R"({"current_gain":12})", 12},
                                                   {R"({"current_gain":-3})", -3},
                                                   {R"({"current_gain":12.5})", std::nullopt},
                                                   {R"({"current_gain":12.0})", std::nullopt},
                                                   {R"({"current_gain":"12"})", std::nullopt},
                                                   {R"({"current_gain":3e9})", std::nullopt},
                                                   {R"({"current_gain":3000000000})", std::nullopt},
                                                   {R"({"current_gain":null})", std::nullopt},
                                                   {R"({})", std::nullopt}}) {
        camera->setFault("GET /image/current-gain", answerWith(c.answer));
        int value = 0;
        const auto failure = failureOf([&] { value = await(source.getCurrentGain(ip, port)); });
        if (c.value) {
            EXPECT_FALSE(failure) << c.answer.toStdString();
            EXPECT_EQ(value, *c.value);
        } else {
            EXPECT_EQ(
                errorText(failure),
                R"(FormatException: Field "current_gain" of the answer to GET /image/current-gain must be an integer)")
                << c.answer.toStdString();
        }
    }

    // Settings read leniently through the network as well.
    camera->setFault("GET /image/settings/{name}", answerWith(QByteArray(R"({"id":"7","value":16.9})")));
    // The text "7" is read as the number 7 and 16.9 is cut to 16. The missing name becomes empty
    // text and supported false, while the missing is_auto is left out of the output.
    EXPECT_EQ(text(await(source.getIspSetting(ip, port, "zoom"))),
              R"({"id":7,"name":"","supported":false,"value":16})");
    camera->setFault("GET /image/settings/{name}/range",
                     answerWith(QByteArray(R"({"name":"zoom","min":1e300})")));
    // 1e300 does not fit an integer, so min is dropped as though it had not been sent. The
    // defaults differ: without the supported key a range counts as supported, whereas a setting
    // does not.
    EXPECT_EQ(text(await(source.getIspSettingRange(ip, port, "zoom"))),
              R"({"name":"zoom","supported":true})");
}

TEST_F(BralixDataSourceTest, UploadSendsTheFileUnderItsLastPathSegmentAndNothingForAnUnreadableOne) {
    // The second path is a folder: it exists, yet it cannot be read as a file and must fail in the
    // same way as the missing one.
    for (const QString& path : {tmp.path() + "/missing.zip", tmp.path()}) {
        log.clear();
        const auto failure = failureOf([&] { await(source.uploadAIModelPackage(ip, port, path)); });
        const auto http = as<HttpException>(failure);
        ASSERT_TRUE(http) << path.toStdString();
        EXPECT_EQ(http->kind(), HttpErrorKind::file);
        ASSERT_EQ(errorsLogged().size(), 1u);
        EXPECT_EQ(errorsLogged()[0].message, "Failed to upload AI model package");
    }
    test::settle();
    EXPECT_TRUE(camera->requests().isEmpty()) << "nothing is sent for a file that cannot be read";

    // A path without a folder is sent under its whole text.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(tmp.path()));
    const auto uploaded = failureOf([&] { await(source.uploadAIModelPackage(ip, port, "model.zip")); });
    // The working folder belongs to the whole process and this one is deleted with tmp, so it is
    // put back before an ASSERT can leave the test.
    QDir::setCurrent(previous);
    EXPECT_FALSE(uploaded);
    ASSERT_EQ(camera->requests().size(), 1);
    EXPECT_EQ(camera->requests()[0].parts.value(0).fileName, "model.zip");
}

// Time limits: a slow camera is waited for, a silent one is not waited for without end.

TEST_F(BralixDataSourceTest, AnAnswerAfterFourSecondsSucceeds) {
    bralixsim::HttpFault slow;
    slow.delayMs = 4000;
    camera->setFault("GET /system/status", slow);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(text(await(source.getSystemStatus(ip, port), 20000)),
              R"({"initialized":true,"device_name":"Bralix Sim 1"})");
    // A little under the delay of 4000 ms, which leaves room for timers that fire slightly early
    // and still proves that the call waited.
    EXPECT_GE(timer.elapsed(), 3900);
}

TEST_F(BralixDataSourceTest, ACameraThatNeverAnswersFailsAtTheStallLimit) {
    BralixRequestLimits limits;
    limits.stallTimeoutMs = 300;
    // Shares the fixture's client and changes the stall limit alone, so the failure can be put
    // down to these 300 ms.
    BralixRemoteDataSourceImpl quick(client, limits);
    bralixsim::HttpFault hang;
    hang.hang = true;
    camera->setFault("GET /stream/status", hang);
    camera->setFault("POST /ai/models/upload", hang);
    const auto status = failureOf([&] { await(quick.getStreamStatus(ip, port), 10000); });
    const auto upload = failureOf([&] { await(quick.uploadAIModelPackage(ip, port, packagePath), 10000); });
    // The upload gets no exemption from the stall limit: a camera that goes silent ends it just
    // like a plain request.
    for (const auto& failure : {status, upload}) {
        const auto http = as<HttpException>(failure);
        ASSERT_TRUE(http) << errorText(failure).toStdString();
        EXPECT_EQ(http->kind(), HttpErrorKind::stallTimeout);
    }
    const auto logged = errorsLogged();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].message, "Failed to get stream status");
    EXPECT_EQ(logged[1].message, "Failed to upload AI model package");
}

TEST_F(BralixDataSourceTest, TheUploadHasNoOverallLimitOnlyTheStallLimit) {
    BralixRequestLimits limits;
    limits.stallTimeoutMs = 120000;  // never reached: the camera answers after its delay
    // The delay of 600 ms lies between the two limits: three times this overall limit of 200 ms,
    // far below the stall limit. Of the two, the overall limit alone can therefore end a call
    // here.
    limits.transferTimeoutMs = 200;
    BralixRemoteDataSourceImpl limited(client, limits);
    bralixsim::HttpFault late;
    late.delayMs = 600;
    camera->setFault("*", late);
    const auto status = failureOf([&] { await(limited.getSystemStatus(ip, port), 10000); });
    ASSERT_TRUE(as<HttpException>(status));
    EXPECT_EQ(as<HttpException>(status)->kind(), HttpErrorKind::transferTimeout);
    // Same client, same limits and same delay as the failed status request, yet the upload
    // succeeds, as the overall limit does not apply to it: a large package may need longer than a
    // short request is allowed.
    EXPECT_EQ(text(await(limited.uploadAIModelPackage(ip, port, packagePath), 10000)["source"]),
              "\"uploaded\"");
}

TEST_F(BralixDataSourceTest, APeerThatNeverAcceptsFailsAtTheSharedClientsConnectLimit) {
    // A closed port would refuse at once and the limit would not be reached, so the test needs a
    // port that leaves the connection pending.
    FullBacklogPort backlog;
    // The connect limit is set on the client, so the test needs one of its own; the fixture's
    // client would wait up to 120000 ms.
    HttpClient shortConnect(HttpClientDefaults{.connectTimeoutMs = 200});
    BralixRemoteDataSourceImpl over(shortConnect);
    const auto failure = failureOf([&] { await(over.getSystemStatus("127.0.0.1", backlog.port()), 10000); });
    const auto http = as<HttpException>(failure);
    ASSERT_TRUE(http) << errorText(failure).toStdString();
    EXPECT_EQ(http->kind(), HttpErrorKind::connectionTimeout);
    EXPECT_TRUE(errorText(failure).contains("No connection within 200 ms"))
        << errorText(failure).toStdString();
    ASSERT_EQ(errorsLogged().size(), 1u);
    EXPECT_EQ(errorsLogged()[0].message, "Failed to get system status");
}

TEST(BralixDataSourceProvider, OneDataSourceOverTheSharedClient) {
    ProviderContainer c;
    BralixRemoteDataSource& source = c.read(bralixDataSourceProvider);
    // A second read must give the same object, so users of the provider share one data source
    // instead of building one each.
    EXPECT_EQ(&source, &c.read(bralixDataSourceProvider));
    EXPECT_NE(dynamic_cast<BralixRemoteDataSourceImpl*>(&source), nullptr);
}

}  // namespace
}  // namespace zv::test
