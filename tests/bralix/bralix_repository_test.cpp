/*
 * Runs a BralixRepositoryImpl against a simulated camera and checks what it returns, throws and
 * logs. A call passes from the repository through BralixRemoteDataSourceImpl and HttpClient to the
 * camera, whose state and route faults the tests set beforehand. Results are flattened to one line
 * of text, so a single table can drive operations with different return types. The fixture's
 * camera and log are shared by the cases within a test, so resetCamera must come before a case
 * sets its state or fault. Separate tests cover the host rules for the stream URL, a model list
 * that cannot be read, and the provider wiring.
 */
#include <typeindex>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "bralix_test_support.h"
#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "features/bralix/data/datasources/bralix_remote_data_source_impl.h"
#include "features/bralix/data/repositories/bralix_repository_impl.h"
#include "features/bralix/di/bralix_repository_providers.h"
#include "features/bralix/domain/exceptions/bralix_exceptions.h"
#include "support/bralix_camera_rig.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

using Repo = BralixRepository;
using RepoCall = std::function<QCoro::Task<QString>(Repo&, QString ip, int port)>;

// Selects the repository's own log entries; the data source logs the same HTTP failure under
// another tag, and the two must not be mixed when entries are counted.
const QString kRepositoryTag = QStringLiteral("BralixRepository");

// The describe overloads must stand above the described template. For a Qt type such as QString,
// argument-dependent lookup would not search this test namespace at instantiation, so only
// overloads already declared are found.
QString describe(const BralixSystemStatus& s) { return textForm(s.initialized) + " " + s.deviceName; }
QString describe(const QList<BralixCodec>& list) {
    QStringList out;
    for (const auto& c : list) out << c.name + "/" + c.description + "/" + textForm(c.available);
    return out.join(", ");
}
QString describe(const QList<BralixStreamFormat>& list) {
    QStringList out;
    for (const auto& f : list)
        out << f.format + " " + f.resolutionString() + " @" + QString::number(f.framerate);
    return out.join(", ");
}
QString opt(const std::optional<int>& v) { return v ? QString::number(*v) : nullText(); }
QString opt(const std::optional<QString>& v) { return v ? *v : nullText(); }
// Absent optionals are printed as nullText, so a missing width still keeps its place. A running
// default camera gives "true 1920x1080@30 h264 " followed by its URL.
QString describe(const BralixStreamStatus& s) {
    return textForm(s.running) + " " + opt(s.width) + "x" + opt(s.height) + "@" + opt(s.framerate) + " " +
           opt(s.codec) + " " + opt(s.rtspUrl);
}
QString describe(const BralixModelRecord& r) {
    // Indexed by the numeric value of the source enum, so the names must keep the enum's order and
    // cover its values: 0 prints demo, 1 uploaded, 2 other.
    static const char* sources[] = {"demo", "uploaded", "other"};
    return r.id + " " + r.name + " " + sources[int(r.source)] + " loaded=" + textForm(r.loaded);
}
QString describe(const QList<BralixModelRecord>& list) {
    QStringList out;
    for (const auto& r : list) out << describe(r);
    return out.join(", ");
}
// Identity overload for operations that already answer with text, such as startStream; without it
// the template below would not compile for them.
QString describe(const QString& s) { return s; }

// Adapts a typed repository task to the text form that RepoCall requires. The task is taken by
// value, so it lives in the coroutine frame until the await ends, and it is moved because awaiting
// consumes it.
template <class T>
QCoro::Task<QString> described(QCoro::Task<T> task) {
    const T value = co_await std::move(task);
    co_return describe(value);
}
// A void result cannot be stored in a variable, so this overload answers a fixed word instead.
// Being a non-template, it wins over the template for Task<void>.
inline QCoro::Task<QString> described(QCoro::Task<void> task) {
    co_await std::move(task);
    co_return QStringLiteral("done");
}

// The Bralix class of a failure, none for anything else.
std::optional<std::type_index> bralixClass(const std::exception_ptr& p) {
    try {
        // Rethrowing is the way to look inside an exception_ptr. The null check is needed because
        // rethrowing a null pointer is undefined behaviour; a null falls through to the empty
        // result.
        if (p) std::rethrow_exception(p);
    } catch (const BralixException& e) {
        // Caught by reference, so typeid yields the dynamic class: a BralixStreamException is
        // reported as that and not as its base, which lets the table demand the exact type.
        return std::type_index(typeid(e));
    } catch (...) {
    }
    return std::nullopt;
}

// Sets only the status; the error test uses a non-zero status to tell this fault from a replaced
// body.
bralixsim::HttpFault repoRefusedWith(int status) {
    bralixsim::HttpFault f;
    f.status = status;
    return f;
}

// Leaves the status at its default, which the error test reads as false, so the call is expected
// to fail while the body is read and not as an HTTP error.
bralixsim::HttpFault repoAnswerWith(const QByteArray& body) {
    bralixsim::HttpFault f;
    f.body = body;
    return f;
}

// Leaves source and loaded at their defaults, which the table expects to read back as "demo" and
// "loaded=false"; loading m1 then turns the latter to true.
void oneRepoModel(bralixsim::CameraState& s) {
    bralixsim::ModelRecord m;
    m.id = "m1";
    m.name = "Detector";
    m.type = "detection";
    s.models = {m};
}

class BralixRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal assertion here ends SetUp and gtest skips the test body, so no test runs without
        // a started camera. Address and port are read only after the start.
        ASSERT_TRUE(rig.start());
        ip = camera->address();
        port = camera->httpPort();
        ASSERT_TRUE(tmp.isValid());
        packagePath = tmp.path() + "/model.zip";
        // The local QFile closes when SetUp returns, which flushes the package to disk before a
        // test body can upload it.
        QFile f(packagePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(modelPackageZip());
    }

    // Puts state, faults and log back together. Clearing the log matters as much as the camera: an
    // error entry left by an earlier case would be found by repositoryError and taken for the
    // current one.
    void resetCamera() {
        camera->state() = bralixsim::defaultCameraState(1);
        camera->clearFaults();
        log.clear();
    }

    // Returns the first error-level entry under the repository's tag. Info entries, such as the
    // one for a rewritten URL, are passed over, so an empty result means no error was logged, not
    // that the log is empty.
    std::optional<LogCapture::Entry> repositoryError() const {
        for (const auto& e : log.withTag(kRepositoryTag)) {
            if (e.level == LogLevel::error) return e;
        }
        return std::nullopt;
    }

    // Declaration order matters from here on: camera comes from rig, source is built over client,
    // and repository holds on to *source. Members are destroyed in reverse, so the repository goes
    // before what it uses.
    test::BralixCameraRig rig;
    bralixsim::SimCamera* camera = rig.camera();
    QString ip;
    int port = 0;
    QTemporaryDir tmp;
    QString packagePath;
    HttpClient client;
    std::shared_ptr<BralixRemoteDataSource> source = std::make_shared<BralixRemoteDataSourceImpl>(client);
    BralixRepositoryImpl repository{*source};
    LogCapture log;
};

// One row of the operation table. Rows use designated initializers, so they must name fields in
// this order; call and result have no usable default and must be set in every row.
struct RepoOperationCase {
    const char* name = "";
    // Method and path under which the fault is registered; it has to match the route the operation
    // really requests, or the fault would not apply and the call would succeed.
    QString route{};
    RepoCall call{};
    // A no-op by default, so the loop can call it unconditionally; an empty std::function would
    // throw when called.
    std::function<void(bralixsim::CameraState&)> prepare = [](bralixsim::CameraState&) {};
    // A callable and not a string, so that values such as camera->rtspUrl() are read when the case
    // runs and not when the table is built.
    std::function<QString()> result{};  // of the camera's regular answer
    // The log text and the exception message are separate wordings: "Failed to get codecs" is
    // logged where "Failed to get Bralix codecs" is raised.
    QString logText{};
    // std::type_index has no default constructor; typeid(void) fills the gap and can match no
    // thrown class, so a row that forgets this field fails.
    std::type_index raised = typeid(void);
    QString message{};
    QByteArray badAnswer{};  // an answer the repository cannot read; empty where the answer is not read
};

// clang-format off
std::vector<RepoOperationCase> repoOperationTable(bralixsim::SimCamera* camera, const QString& packagePath) {
    // Eleven rows, eight with a badAnswer. The three that answer "done" have none, since they
    // return nothing read from the body. The loop below therefore makes 11 regular calls and 19
    // faulted ones.
    return {
        {.name = "getSystemStatus", .route = "GET /system/status",
         .call = [](Repo& r, QString i, int p) { return described(r.getSystemStatus(i, p)); },
         .result = [] { return QString("true Bralix Sim 1"); },
         .logText = "Failed to get system status", .raised = typeid(BralixConnectionException),
         .message = "Failed to get Bralix system status", .badAnswer = R"({"initialized":"yes","device_name":"x"})"},
        {.name = "getCodecs", .route = "GET /stream/codecs",
         .call = [](Repo& r, QString i, int p) { return described(r.getCodecs(i, p)); },
         .prepare = [](bralixsim::CameraState& s) { s.codecs = {{"h264", "H.264", true}, {"h265", "H.265", false}}; },
         .result = [] { return QString("h264/H.264/true, h265/H.265/false"); },
         .logText = "Failed to get codecs", .raised = typeid(BralixStreamException),
         .message = "Failed to get Bralix codecs", .badAnswer = R"({"codecs":[{"name":"h264","description":"x"}]})"},
        {.name = "getStreamFormats", .route = "GET /stream/formats",
         .call = [](Repo& r, QString i, int p) { return described(r.getStreamFormats(i, p)); },
         .prepare = [](bralixsim::CameraState& s) { s.formats = {{"NV12", 1280, 720, 30}, {"MJPG", 640, 480, 15}}; },
         .result = [] { return QString("NV12 1280 x 720 @30, MJPG 640 x 480 @15"); },
         .logText = "Failed to get stream formats", .raised = typeid(BralixStreamException),
         .message = "Failed to get Bralix stream formats",
         // 2^32 + 720 must not pass as 720.
         .badAnswer = R"({"formats":[{"format":"NV12","width":1280,"height":4294968016,"framerate":30}]})"},
        {.name = "getStreamStatus", .route = "GET /stream/status",
         .call = [](Repo& r, QString i, int p) { return described(r.getStreamStatus(i, p)); },
         .prepare = [](bralixsim::CameraState& s) { s.running = true; },
         .result = [camera] { return "true 1920x1080@30 h264 " + camera->rtspUrl(); },
         .logText = "Failed to get stream status", .raised = typeid(BralixStreamException),
         .message = "Failed to get Bralix stream status", .badAnswer = R"({"running":"true"})"},
        {.name = "startStream", .route = "POST /stream/start",
         .call = [](Repo& r, QString i, int p) { return described(r.startStream(i, p, "h264", "NV12", 30, 1080, 1920)); },
         .result = [] { return QString("Stream started"); },
         .logText = "Failed to start stream", .raised = typeid(BralixStreamException),
         .message = "Failed to start Bralix stream", .badAnswer = R"({"message":7})"},
        {.name = "stopStream", .route = "POST /stream/stop",
         .call = [](Repo& r, QString i, int p) { return described(r.stopStream(i, p)); },
         .result = [] { return QString("done"); },
         .logText = "Failed to stop stream", .raised = typeid(BralixStreamException),
         .message = "Failed to stop Bralix stream"},
        {.name = "updateStreamFormat", .route = "PUT /stream/format",
         .call = [](Repo& r, QString i, int p) { return described(r.updateStreamFormat(i, p, "NV12", 30, 720, 1280)); },
         .result = [] { return QString("done"); },
         .logText = "Failed to update stream format", .raised = typeid(BralixStreamException),
         .message = "Failed to update Bralix stream format"},
        {.name = "updateCodec", .route = "PUT /stream/codec",
         .call = [](Repo& r, QString i, int p) { return described(r.updateCodec(i, p, "mjpeg")); },
         .result = [] { return QString("done"); },
         .logText = "Failed to update codec", .raised = typeid(BralixStreamException),
         .message = "Failed to update Bralix codec"},
        {.name = "getAiModels", .route = "GET /ai/models",
         .call = [](Repo& r, QString i, int p) { return described(r.getAiModels(i, p)); },
         .prepare = oneRepoModel,
         .result = [] { return QString("m1 Detector demo loaded=false"); },
         .logText = "Failed to get AI models", .raised = typeid(BralixAiModelException),
         .message = "Failed to get Bralix AI models", .badAnswer = R"({"models":[{"id":"m1"}]})"},
        {.name = "loadAiModelById", .route = "POST /ai/models/{id}/load",
         .call = [](Repo& r, QString i, int p) { return described(r.loadAiModelById(i, p, "m1")); },
         .prepare = oneRepoModel,
         .result = [] { return QString("m1 Detector demo loaded=true"); },
         .logText = "Failed to load AI model by id", .raised = typeid(BralixAiModelException),
         .message = "Failed to load Bralix AI model", .badAnswer = R"({"model":{"id":"m1"}})"},
        {.name = "uploadAiModelPackage", .route = "POST /ai/models/upload",
         .call = [packagePath](Repo& r, QString i, int p) { return described(r.uploadAiModelPackage(i, p, packagePath)); },
         .result = [] { return QString("uploaded-1 Test detector uploaded loaded=false"); },
         .logText = "Failed to upload AI model package", .raised = typeid(BralixAiModelException),
         .message = "Failed to upload Bralix AI model package", .badAnswer = R"({"id":"x"})"},
    };
}
// clang-format on

TEST_F(BralixRepositoryTest, EachOperationAnswersOrRaisesItsOwnException) {
    for (const RepoOperationCase& c : repoOperationTable(camera, packagePath)) {
        SCOPED_TRACE(c.name);
        resetCamera();
        // Must follow the reset, which replaces the whole state, and precede the call that reads
        // it.
        c.prepare(camera->state());
        EXPECT_EQ(await(c.call(repository, ip, port)), c.result());
        EXPECT_FALSE(repositoryError());

        struct Fault {
            const char* what;
            bralixsim::HttpFault fault;
        };
        std::vector<Fault> faults{{"status 500", repoRefusedWith(500)}};
        // The status fault applies to every operation, the body fault only to those that read an
        // answer.
        if (!c.badAnswer.isEmpty()) faults.push_back({"unreadable answer", repoAnswerWith(c.badAnswer)});
        for (const Fault& f : faults) {
            SCOPED_TRACE(f.what);
            resetCamera();
            c.prepare(camera->state());
            // Set after resetCamera, which would otherwise clear it again.
            camera->setFault(c.route, f.fault);
            const auto failure = failureOf([&] { await(c.call(repository, ip, port)); });
            // Compares the exact class and is fatal, because the lines below dereference e.
            ASSERT_EQ(bralixClass(failure), std::optional<std::type_index>(c.raised));
            const auto e = as<BralixException>(failure);
            EXPECT_EQ(e->message(), c.message);
            // The text form equals the bare message, so the cause does not leak into it; the cause
            // is reached through cause() and causeText().
            EXPECT_EQ(e->toText(), c.message);
            ASSERT_TRUE(e->cause());
            // The cause must be the original lower-level failure, so a Bralix exception wrapped in
            // another one fails here.
            EXPECT_FALSE(bralixClass(e->cause()));
            if (f.fault.status) {
                EXPECT_TRUE(as<HttpException>(e->cause()));
            } else {
                EXPECT_TRUE(as<FormatException>(e->cause()));
            }
            const auto logged = repositoryError();
            ASSERT_TRUE(logged);
            EXPECT_EQ(logged->message, c.logText);
            // The log entry carries the same cause text as the exception, so both tell of one
            // failure.
            EXPECT_EQ(logged->error, e->causeText());
            // An HTTP failure is logged twice: by the data source and by the repository.
            if (f.fault.status) {
                EXPECT_EQ(log.withTag("BralixDataSource").size(), 1u);
            }
        }
    }
}

TEST_F(BralixRepositoryTest, StreamStatusPointsTheUrlAtTheCamera) {
    struct Case {
        const char* name;
        QByteArray body;
        std::optional<QString> url;
        // Whether a rewrite is expected, which is the one case that leaves a log entry.
        bool logged;
    };
    const std::vector<Case> cases{
        {"localhost twice", R"({"running":true,"rtsp_url":"rtsp://localhost:8554/localhost"})",
         "rtsp://" + ip + ":8554/" + ip, true},
        {"its own address",
         QByteArray(R"({"running":true,"rtsp_url":"rtsp://)") + ip.toLatin1() + R"(:8554/stream"})",
         "rtsp://" + ip + ":8554/stream", false},
        {"no url", R"({"running":false})", std::nullopt, false},
        {"null url", R"({"running":false,"rtsp_url":null,"width":null,"codec":null})", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetCamera();
        camera->setFault("GET /stream/status", repoAnswerWith(c.body));
        const BralixStreamStatus status = await(repository.getStreamStatus(ip, port));
        EXPECT_EQ(status.rtspUrl, c.url);
        // Three bodies omit width and the last has it as null; both must read as no value.
        EXPECT_FALSE(status.width);
        const auto entries = log.withTag(kRepositoryTag);
        // Counts entries of all levels, so an unchanged URL must leave the repository silent.
        // Fatal, because entries[0] is read next.
        ASSERT_EQ(entries.size(), c.logged ? 1u : 0u);
        if (c.logged) {
            EXPECT_EQ(entries[0].level, LogLevel::info);
            EXPECT_EQ(entries[0].value("originalUrl"), QVariant("rtsp://localhost:8554/localhost"));
            EXPECT_EQ(entries[0].value("fixedUrl"), QVariant(*c.url));
        }
    }
    // The simulated camera's own "localhost" URL, through the whole road.
    resetCamera();
    camera->state().running = true;
    camera->state().rtspHostLocalhost = true;
    const BralixStreamStatus status = await(repository.getStreamStatus(ip, port));
    ASSERT_TRUE(status.rtspUrl);
    EXPECT_FALSE(status.rtspUrl->contains("localhost"));
    // Only the host is pinned; the port is whatever the simulated camera reports.
    EXPECT_TRUE(status.rtspUrl->startsWith("rtsp://" + ip + ":"));
}

// A camera's answer must not make the application dial another host: a camera at 127.0.0.2 naming
// 127.0.0.3 (or a name, a user, another scheme) is refused in words the user can read.
TEST_F(BralixRepositoryTest, StreamStatusNamingAnotherHostIsRefused) {
    // The expected messages below spell this address out, so the test stops at once if the rig
    // hands out another.
    ASSERT_EQ(ip, "127.0.0.2");
    // The refused address as the refusal shows it: user information masked, never its password.
    const std::vector<std::pair<QString, QString>> refused{
        {"rtsp://127.0.0.3:8554/stream", "rtsp://127.0.0.3:8554/stream"},
        {"rtsp://evil.example/stream", "rtsp://evil.example/stream"},
        {"rtsp://user@127.0.0.2:8554/stream", "rtsp://***@127.0.0.2:8554/stream"},
        {"rtsp://user:Top Secret@127.0.0.2:8554/stream", "rtsp://***@127.0.0.2:8554/stream"},
        {"http://127.0.0.2:8554/stream", "http://127.0.0.2:8554/stream"},
        {"rtsp://127.0.0.2.evil.example/stream", "rtsp://127.0.0.2.evil.example/stream"},
        {"not a url", "not a url"}};
    // The rows with user information and with http name the camera's own host and are still
    // refused, so a matching host is not enough. "127.0.0.2.evil.example" begins with the camera's
    // address, which a plain prefix comparison would accept.
    for (const auto& [url, shown] : refused) {
        SCOPED_TRACE(url.toStdString());
        resetCamera();
        camera->setFault("GET /stream/status",
                         repoAnswerWith(R"({"running":true,"rtsp_url":")" + url.toUtf8() + R"("})"));
        const auto failure = failureOf([&] { await(repository.getStreamStatus(ip, port)); });
        const auto e = as<BralixStreamException>(failure);
        ASSERT_TRUE(e);
        // This refusal reaches the caller with its own wording and is not replaced by the general
        // "Failed to get Bralix stream status".
        EXPECT_EQ(e->message(), "Refused the camera's RTSP address " + shown +
                                    ": it is not on the camera's own address 127.0.0.2");
    }
    // Through the simulated camera's own answer.
    resetCamera();
    camera->state().running = true;
    camera->state().rtspUrlHost = "127.0.0.3";
    const auto failure = failureOf([&] { await(repository.getStreamStatus(ip, port)); });
    ASSERT_TRUE(as<BralixStreamException>(failure));
    // The comparison stops at the colon after the host, leaving the port open.
    EXPECT_TRUE(as<BralixStreamException>(failure)->message().startsWith(
        "Refused the camera's RTSP address rtsp://127.0.0.3:"));
}

TEST_F(BralixRepositoryTest, OneUnreadableModelFailsTheWholeList) {
    camera->state().models = bralixsim::demoModels();
    const auto all = await(repository.getAiModels(ip, port));
    // Fatal, because all[3] is read next. That model carries a validation error and is still
    // returned: a model the camera reports as invalid is not an unreadable answer.
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[3].validationErrors.size(), 1);

    // The text "true" in can_load is what breaks the answer: strings are not converted to bool,
    // and the call throws instead of returning a list without that model.
    camera->setFault(
        "GET /ai/models",
        repoAnswerWith(R"({"models":[{"id":"m1","name":"A","type":"t","source":"demo","status":"ready",)"
                       R"("support_level":"full","can_load":"true","loaded":false,"pipeline_supported":true,)"
                       R"("metadata_supported":true}]})"));
    const auto failure = failureOf([&] { await(repository.getAiModels(ip, port)); });
    ASSERT_TRUE(as<BralixAiModelException>(failure));
    EXPECT_EQ(as<BralixAiModelException>(failure)->message(), "Failed to get Bralix AI models");
    // The cause names the offending field, while the message above stays general.
    EXPECT_EQ(as<BralixAiModelException>(failure)->causeText(),
              R"(FormatException: Field "can_load" must be a bool)");
}

TEST_F(BralixRepositoryTest, ProvidersHandOutOneRepositoryOverTheDataSource) {
    ProviderContainer container;
    // The override precedes the first read, so the repository is built over the fixture's data
    // source.
    container.overrideWith(bralixDataSourceProvider, source);
    auto& impl = container.read(bralixRepositoryImplProvider);
    // The cast gives the interface address of the implementation, so this compares object
    // identity: both providers must yield the same instance, not two equal ones.
    EXPECT_EQ(&container.read(bralixRepositoryProvider), static_cast<BralixRepository*>(&impl));
    // A real call through the interface shows that the provided repository reaches the camera by
    // way of the overriding source.
    EXPECT_EQ(await(container.read(bralixRepositoryProvider).getSystemStatus(ip, port)).deviceName,
              "Bralix Sim 1");
}

}  // namespace
}  // namespace zv::test
