/*
 * Drives a loopback firmware catalogue peer over plain sockets and checks both what comes back on
 * the wire and what the peer recorded about it. rawGet writes a request, runs the event loop until
 * the peer closes or the wait ends, and splits the bytes into a RawAnswer, so cut, stalled and
 * endless answers can be examined as they arrived. The fixture starts its own peer for a test;
 * faults and routes are then set on that peer before the request they are meant to shape. The
 * later tests cover what the fixture does not need: refused addresses, fixture and fault
 * documents, the request log, and the peer run as a separate program.
 */
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "firmware_catalogue_peer.h"
#include "support/test_support.h"
#include "version_document.h"

namespace fwpeer {
namespace {

using Json = nlohmann::ordered_json;

// The defaults describe an answer that did not come: after a failed connect the status stays 0 and
// the length -1, so a test that expects a status fails on it without a special check.
struct RawAnswer {
    bool connected = false;
    bool closed = false;  // the peer ended the connection
    int status = 0;
    // -1 means that no such header was seen. It is kept apart from the body's real size because a
    // cut answer is recognised by the two differing.
    qint64 contentLength = -1;
    QByteArray body;
    // Counts readyRead signals; bytes picked up by the last readAll in rawGet do not add to it.
    int reads = 0;  // how many pieces the answer came in
    // Throws when the body is not valid JSON, an empty body included, so tests look at the status
    // first where an error answer is possible.
    Json json() const { return Json::parse(body.constBegin(), body.constEnd()); }
};

// Sends the request line exactly as given, so raw targets are tested as written.
RawAnswer rawGet(quint16 port, const QByteArray& target, int waitMs = 3000,
                 const QByteArray& method = "GET") {
    RawAnswer a;
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    // An early return leaves connected false and the rest at its defaults.
    if (!s.waitForConnected(zv::test::scaledMs(2000))) return a;
    a.connected = true;
    s.write(method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: application/json\r\n\r\n");
    QByteArray all;
    bool closed = false;
    QObject::connect(&s, &QTcpSocket::readyRead, [&] {
        all += s.readAll();
        ++a.reads;
    });
    QObject::connect(&s, &QTcpSocket::disconnected, [&] { closed = true; });
    // The result is ignored because running out of time is a valid outcome: the stall test passes
    // 300 ms and then inspects whatever arrived, with closed still false.
    zv::test::waitUntil([&] { return closed; }, waitMs);
    // Takes bytes that are still in the socket's buffer when the wait ends.
    all += s.readAll();
    a.closed = closed;
    const qsizetype end = all.indexOf("\r\n\r\n");
    // Without the blank line there is no complete header, so status stays 0 and the body empty,
    // while closed and reads are already filled in.
    if (end < 0) return a;
    const QList<QByteArray> lines = all.left(end).split('\n');
    // "HTTP/1.1 200 OK" splits at its spaces and element 1 is "200". value() gives an empty array
    // when there is no such element, which toInt turns into 0.
    a.status = lines[0].split(' ').value(1).toInt();
    for (const QByteArray& l : lines) {
        // "content-length:" is 15 characters long, hence mid(15). Splitting at '\n' leaves a '\r'
        // at the line's end, which trimmed() removes before the conversion.
        if (l.toLower().startsWith("content-length:")) a.contentLength = l.mid(15).trimmed().toLongLong();
    }
    // Skips the 4 bytes of the blank line. The rest is kept whole and not shortened to
    // Content-Length, so surplus bytes would show in the body's size.
    a.body = all.mid(end + 4);
    return a;
}

class FirmwarePeer : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        // Port 0 lets the system choose a free port, so the address is known only after the start
        // and tests have to go through peer.port() or baseUrl().
        ASSERT_TRUE(peer.start(QStringLiteral("127.0.0.1"), 0, &error)) << error.toStdString();
    }
    RawAnswer get(const QByteArray& target, int waitMs = 3000) { return rawGet(peer.port(), target, waitMs); }
    FirmwareCataloguePeer peer;
};

TEST_F(FirmwarePeer, ServesTheFiveCatalogueGets) {
    RawAnswer product = get("/api/v1/products/HZC-AR0234-C?include_versions=none");
    ASSERT_EQ(product.status, 200);
    EXPECT_EQ(product.json()["product"], "HZC-AR0234-C");
    EXPECT_EQ(product.json()["has_multi_mcu"], false);
    EXPECT_EQ(product.json()["series"]["series_key"], "HZC");

    RawAnswer series = get("/api/v1/series/HZB");
    ASSERT_EQ(series.status, 200);
    // Two plain strings in braces make a JSON array, not an object with one key. Comparing arrays
    // makes the order of the products count too.
    EXPECT_EQ(series.json()["products"], (Json{"HZB-AR0822-C", "KROB-AR0144-M"}));

    RawAnswer stable = get("/api/v1/products/HZC-AR0234-C/uvc/versions?channel=stable");
    ASSERT_EQ(stable.status, 200);
    EXPECT_EQ(stable.json()["stable"][0]["version"], "2.2.0");
    EXPECT_EQ(stable.json()["stable"][0]["mcu_type"], "NONE");
    EXPECT_TRUE(stable.json()["beta"].empty()) << "only the asked channel is listed";

    RawAnswer beta = get("/api/v1/products/HZC-AR0234-C/uvc/versions?channel=beta");
    EXPECT_EQ(beta.json()["beta"][0]["version"], "2.3.0-beta.1");

    RawAnswer latest = get("/api/v1/products/HZC-AR0234-C/sensor/versions/latest?channel=stable");
    ASSERT_EQ(latest.status, 200);
    const Json item = latest.json()["items"][0];
    EXPECT_EQ(item["version"], "1.1.0");
    EXPECT_EQ(item["date"], "2024-02-14");
    EXPECT_TRUE(item["notes"].is_array());

    // 1.0.9 is older than the 1.1.0 that "latest" gave above, so this shows that the version in
    // the path is looked up.
    RawAnswer detail = get("/api/v1/products/HZC-AR0234-C/sensor/versions/1.0.9?channel=stable");
    ASSERT_EQ(detail.status, 200);
    EXPECT_EQ(detail.json()["version"], "1.0.9");
    EXPECT_EQ(detail.json()["items"][0]["artifact_name"], "HZC-AR0234-C_sensor_1.0.9.bin");
}

TEST_F(FirmwarePeer, ArtifactsPointBackAndCarryTheirDigest) {
    const Json item =
        get("/api/v1/products/HZB-AR0822-C/sensor/versions/latest?channel=stable&mcu=NXP").json()["items"][0];
    EXPECT_EQ(item["version"], "3.1.1");
    EXPECT_EQ(item["mcu_type"], "NXP");
    const QString url = QString::fromStdString(item["url"].get<std::string>());
    ASSERT_TRUE(url.startsWith(peer.baseUrl() + "/files/")) << url.toStdString();

    // Cutting the base URL off leaves a target that starts with "/files/", the form rawGet writes
    // into the request line. The prefix check above is what makes the cut valid.
    RawAnswer file = get(url.mid(peer.baseUrl().size()).toUtf8());
    ASSERT_EQ(file.status, 200);
    EXPECT_EQ(file.body.size(), item["size"].get<qint64>());
    // The digest is computed from the bytes that were received, so the catalogue entry and the
    // file behind its URL are checked against each other.
    EXPECT_EQ(FirmwareCataloguePeer::sha256Hex(file.body).toStdString(), item["sha256"].get<std::string>());
    // The image begins with a readable line naming its kind, version, variant and product, which
    // shows that it is the right image and not merely one with a matching digest.
    EXPECT_TRUE(file.body.startsWith("ZVFW1 kind=sensor version=3.1.1 mcu=NXP product=HZB-AR0822-C\n"));
}

TEST_F(FirmwarePeer, McuFilterKeepsVariantlessImagesAndRecordsQueryOrder) {
    const Json ti = get("/api/v1/products/HZB-AR0822-C/sensor/versions?channel=stable&mcu=TI").json();
    ASSERT_EQ(ti["stable"].size(), 2u);
    for (const Json& v : ti["stable"]) EXPECT_EQ(v["mcu_type"], "TI");
    const Json uvc = get("/api/v1/products/HZB-AR0822-C/uvc/versions?channel=stable&mcu=NXP").json();
    EXPECT_EQ(uvc["stable"].size(), 2u) << "UVC images without a variant serve both";

    ASSERT_FALSE(peer.requests().isEmpty());
    // The last record belongs to the uvc request, whose keys were sent as channel, then mcu; a
    // sorted or reversed list would only be told apart by a request sent in another order.
    const RequestRecord& last = peer.requests().last();
    EXPECT_EQ(last.queryKeys, (QStringList{"channel", "mcu"}));
    EXPECT_EQ(last.rawTarget, "/api/v1/products/HZB-AR0822-C/uvc/versions?channel=stable&mcu=NXP");
    EXPECT_EQ(last.header("Accept"), "application/json");
}

TEST_F(FirmwarePeer, SplitsOnSlashBeforeDecoding) {
    // The product name holds a space and a slash, so it fits into one path segment only when both
    // are percent-encoded.
    const QByteArray fixture = R"({"products":[{"product":"HZ A/1","uvc":{"stable":[{"version":"1.0"}]}}]})";
    QString error;
    ASSERT_TRUE(peer.loadFixture(fixture, &error)) << error.toStdString();
    RawAnswer encoded = get("/api/v1/products/HZ%20A%2F1/uvc/versions?channel=stable");
    ASSERT_EQ(encoded.status, 200);
    EXPECT_EQ(encoded.json()["product"], "HZ A/1");
    // The segments are api, v1, products, "HZ A/1", uvc and versions, so the name is at index 3.
    // Decoding before the split would have torn it into "HZ A" and "1".
    EXPECT_EQ(peer.requests().last().pathSegments.value(3), "HZ A/1");
    EXPECT_EQ(get("/api/v1/products/HZ%20A/1/uvc/versions").status, 404) << "a bare slash is a segment break";
}

TEST_F(FirmwarePeer, UnknownThingsAreNotFoundAndOnlyGetIsServed) {
    EXPECT_EQ(get("/api/v1/products/NOPE").status, 404);
    EXPECT_EQ(get("/api/v1/series/NOPE").status, 404);
    EXPECT_EQ(get("/api/v1/products/HZC-AR0234-C/isp/versions").status, 404);
    EXPECT_EQ(get("/api/v1/products/HZC-AR0234-C/uvc/versions/9.9.9?channel=stable").status, 404);
    EXPECT_EQ(get("/files/nothing.bin").status, 404);
    // The series exists, so 405 here is about the method and not about the path.
    EXPECT_EQ(rawGet(peer.port(), "/api/v1/series/HZC", 3000, "POST").status, 405);
}

TEST_F(FirmwarePeer, FaultKnobsShapeAnswers) {
    const QByteArray path = "/api/v1/series/HZC";
    // One fault and the answer it should give. The body is compared for status 200 only, so the
    // 503 row leaves it empty.
    struct Case {
        const char* name;
        Fault fault;
        int status;
        QByteArray body;
    };
    // The first value is a path pattern in which * stands for any run of characters, the second
    // how many matching requests the fault shapes.
    Fault status{QStringLiteral("/api/v1/series/*"), 1};
    status.status = 503;
    Fault empty{QStringLiteral("*HZC"), 1};
    empty.emptyBody = true;
    Fault null{QStringLiteral("*"), 1};
    null.jsonNull = true;
    Fault list{QStringLiteral("*"), 1};
    list.jsonList = true;
    Fault raw{QStringLiteral("*"), 1};
    raw.rawBody = QByteArray("{not json");
    const QList<Case> cases = {{"status", status, 503, {}},
                               {"empty", empty, 200, ""},
                               {"null", null, 200, "null"},
                               {"list", list, 200, "[]"},
                               {"raw", raw, 200, "{not json"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.setFaults({c.fault});
        RawAnswer a = get(path);
        EXPECT_EQ(a.status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(a.body, c.body);
        }
        // The same path again, now with the count of 1 used up: the normal answer must be back,
        // which also leaves no fault over for the next case.
        EXPECT_EQ(get(path).json()["series_key"], "HZC") << "the knob is spent after its count";
    }
    EXPECT_EQ(peer.requests()[0].fault, "status");
}

TEST_F(FirmwarePeer, CutBodyWrongDigestAndTrickle) {
    const QString name = QStringLiteral("HZC-AR0234-C_uvc_2.2.0.img");
    const QByteArray whole = *peer.artifactBytes(name);
    const QByteArray target = "/files/" + name.toUtf8();

    Fault cut{QStringLiteral("/files/*"), 1};
    // The header still announces the whole size while 100 bytes follow, so a client can notice the
    // cut by comparing the two.
    cut.cutAfter = 100;
    peer.setFaults({cut});
    RawAnswer a = get(target);
    EXPECT_EQ(a.contentLength, whole.size());
    EXPECT_EQ(a.body, whole.left(100));

    Fault digest{QStringLiteral("/files/*"), 1};
    // The size stays right and the content does not, so a length check would miss this one and the
    // digest is what tells.
    digest.wrongDigest = true;
    peer.setFaults({digest});
    a = get(target);
    EXPECT_EQ(a.body.size(), whole.size());
    EXPECT_NE(FirmwareCataloguePeer::sha256Hex(a.body), FirmwareCataloguePeer::sha256Hex(whole));

    Fault trickle{QStringLiteral("/files/*"), 1};
    trickle.trickleMs = 1;
    peer.setFaults({trickle});
    a = get(target);
    EXPECT_EQ(a.body, whole);
    // A lower bound is enough here: how the pieces are grouped into reads depends on timing, but a
    // body sent slowly must not come in one go.
    EXPECT_GT(a.reads, 3);
}

TEST_F(FirmwarePeer, DelayAndStall) {
    Fault delay{QStringLiteral("*"), 1};
    delay.delayMs = 150;
    peer.setFaults({delay});
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(get("/api/v1/series/HZC").status, 200);
    // Only the lower bound is checked, since a busy machine may add to the 150 ms.
    EXPECT_GE(t.elapsed(), 150);

    Fault stall{QStringLiteral("*"), 1};
    stall.stall = true;
    // The header and 5 body bytes are sent, then nothing more on an open connection. The request
    // below therefore uses up its whole 300 ms wait.
    stall.cutAfter = 5;
    peer.setFaults({stall});
    RawAnswer a = get("/api/v1/series/HZC", 300);
    EXPECT_FALSE(a.closed) << "a stalled answer never ends by itself";
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body.size(), 5);
}

// The count the client-side tests rest on: a flood read to its end counts, one its client cuts
// does not, at any speed.
TEST_F(FirmwarePeer, AFloodCountsAsWrittenThroughOnlyWhenItsClientReadsItAll) {
    Fault flood{QStringLiteral("*"), 1};
    flood.floodBytes = 1024 * 1024;
    peer.setFaults({flood});
    const RawAnswer read = get("/api/v1/series/HZC", 30000);
    EXPECT_TRUE(read.closed);
    EXPECT_EQ(read.body.size(), 1024 * 1024);
    EXPECT_EQ(peer.floodsWrittenThrough(), 1);

    Fault large{QStringLiteral("*"), 1};
    // 1 << 30 is 1,073,741,824 bytes, far more than the socket buffers hold, so the peer cannot
    // have written it all by the time the client leaves after 64 KiB.
    large.floodBytes = qint64(1) << 30;
    peer.setFaults({large});
    {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), peer.port());
        ASSERT_TRUE(s.waitForConnected(zv::test::scaledMs(20000)));
        s.write("GET /api/v1/series/HZC HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        qint64 got = 0;
        QObject::connect(&s, &QTcpSocket::readyRead, [&] { got += s.readAll().size(); });
        // Waiting for 64 KiB makes sure that the flood is under way before it is cut.
        ASSERT_TRUE(zv::test::waitUntil([&] { return got >= 64 * 1024; }, 30000));
        s.abort();  // a client at its limit
    }
    // The peer learns of the abort through its own events, so the count is read after the second
    // request's record has its status.
    zv::test::waitUntil([&] { return peer.requests().size() == 2 && peer.requests().last().status != 0; },
                        30000);
    EXPECT_EQ(peer.floodsWrittenThrough(), 1) << "the cut flood is not counted";
}

// An answer whose header never ends (one line, or lines) keeps coming while its client reads, and is
// counted once the client closes it.
TEST_F(FirmwarePeer, AnEndlessHeaderKeepsComingUntilItsClientCloses) {
    for (const char* kind : {"line", "lines"}) {
        SCOPED_TRACE(kind);
        QString error;
        const QByteArray knobs = QByteArray(R"([{"path": "/api/*", "endless_head": ")") + kind + R"("}])";
        peer.setFaults(parseFaults(knobs, &error));
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // The peer lives through both rounds and its counter goes on rising, so the check at the
        // end compares with the value from before the round.
        const int closedBefore = peer.endlessHeadsClosedByClient();
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), peer.port());
        ASSERT_TRUE(s.waitForConnected(zv::test::scaledMs(20000)));
        s.write("GET /api/v1/series/HZC HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QByteArray got;
        QObject::connect(&s, &QTcpSocket::readyRead, [&] { got += s.readAll(); });
        ASSERT_TRUE(zv::test::waitUntil([&] { return got.size() > 512 * 1024; }, 30000));
        EXPECT_TRUE(got.startsWith("HTTP/1.1 200 OK\r\n"));
        EXPECT_FALSE(got.contains("\r\n\r\n"));
        // Compares two truth values: "lines" must bring more than 1000 line breaks, while "line"
        // must stay at 1000 or fewer in the same half mebibyte.
        EXPECT_EQ(got.count('\n') > 1000, QByteArray(kind) == "lines");
        EXPECT_EQ(peer.requests().last().fault, "endless_head");
        s.abort();
        EXPECT_TRUE(
            zv::test::waitUntil([&] { return peer.endlessHeadsClosedByClient() == closedBefore + 1; }));
    }
    QString error;
    EXPECT_TRUE(parseFaults(R"([{"path": "*", "endless_head": "forever"}])", &error).isEmpty());
    EXPECT_TRUE(error.contains("endless_head")) << error.toStdString();
}

TEST(FirmwarePeerSetup, RefusesAddressesOffLoopback) {
    FirmwareCataloguePeer peer;
    // Two wildcard addresses, one of a local network and one that is no address at all; the same
    // refusal, naming loopback, is expected for them.
    for (const char* address : {"0.0.0.0", "192.168.1.10", "::", "not-an-address"}) {
        QString error;
        EXPECT_FALSE(peer.start(QString::fromLatin1(address), 0, &error)) << address;
        EXPECT_TRUE(error.contains("loopback")) << error.toStdString();
        EXPECT_FALSE(peer.isRunning());
    }
    // A refused start leaves the object usable: the same peer starts once it is given a loopback
    // address.
    EXPECT_TRUE(peer.start(QStringLiteral("127.0.0.1"), 0));
}

TEST(FirmwarePeerSetup, FixtureFaultsAndLogDocuments) {
    FirmwareCataloguePeer peer;
    QString error;
    EXPECT_FALSE(peer.loadFixture("[]", &error));
    EXPECT_FALSE(peer.loadFixture(R"({"products":[{"interface":"USB"}]})", &error));
    EXPECT_TRUE(error.contains("product")) << error.toStdString();

    // Removes the fixture's message; otherwise the last check on error below could pass on that
    // old text.
    error.clear();
    const auto faults = parseFaults(
        R"([{"path":"/files/*","count":2,"cut_after":10,"wrong_digest":true,"status":500}])", &error);
    ASSERT_EQ(faults.size(), 1);
    EXPECT_EQ(faults[0].count, 2);
    EXPECT_EQ(faults[0].cutAfter, 10);
    EXPECT_TRUE(faults[0].wrongDigest);
    EXPECT_EQ(faults[0].status, 500);
    // A fault without a path is refused: the list comes back empty and the reason is in error.
    EXPECT_TRUE(parseFaults(R"([{"count":1}])", &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());

    QTemporaryDir dir;
    ASSERT_TRUE(peer.setLogFile(dir.filePath("log.jsonl")));
    ASSERT_TRUE(peer.start());
    // The answer itself is dropped. rawGet returns after the peer closes, and the request's log
    // line is read next.
    rawGet(peer.port(), "/api/v1/products/HZC-AR0234-C/uvc/versions?channel=beta&mcu=TI");
    QFile log(dir.filePath("log.jsonl"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log holds one JSON object per line, so the first line can be parsed by itself.
    const QByteArray line = log.readLine();
    const Json j = Json::parse(line.constBegin(), line.constEnd());
    EXPECT_EQ(j["method"], "GET");
    EXPECT_EQ(j["query"], (Json{"channel", "mcu"}));
    EXPECT_EQ(j["status"], 200);
}

// The version document beside the catalogue: served as given, other methods refused, and shaped
// by the fault knobs and logged like every other path.
class VersionDocumentRoute : public FirmwarePeer {};

TEST_F(VersionDocumentRoute, ServesTheBuiltInDocumentAndOnlyToGet) {
    // The route is added to a peer that is already running.
    peer.addRoute(versionDocumentRoute());
    RawAnswer a = get(kVersionDocumentPath);
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.body, builtInVersionDocument());
    const Json doc = a.json();
    EXPECT_EQ(doc["latest_version"], "26.09.0");
    EXPECT_TRUE(doc["download_url"].is_string());
    EXPECT_TRUE(doc["release_notes"].is_array());
    EXPECT_TRUE(doc["file_size_bytes"].is_number_integer());
    EXPECT_EQ(rawGet(peer.port(), kVersionDocumentPath, 3000, "POST").status, 405);
    EXPECT_EQ(get("/.zantriviewer/other.json").status, 404) << "only its own path";
    EXPECT_EQ(get("/api/v1/series/HZC").status, 200) << "the catalogue still answers beside it";
}

TEST_F(VersionDocumentRoute, ServesAGivenDocumentVerbatimWithKnobsAndLog) {
    // Neither JSON nor valid UTF-8, because of the bytes 0x01 and 0xff: parsing or converting the
    // text on the way would change or reject it.
    const QByteArray notJson = "latest_version=27.0.0\x01\xff";
    peer.addRoute(versionDocumentRoute(notJson));
    // A count of 2 shapes the first two requests below, and the third gets the document.
    Fault unavailable{QStringLiteral("/.zantriviewer/*"), 2};
    unavailable.status = 503;
    peer.setFaults({unavailable});
    EXPECT_EQ(get(kVersionDocumentPath).status, 503);
    EXPECT_EQ(get(kVersionDocumentPath).status, 503);
    RawAnswer a = get(kVersionDocumentPath);
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, notJson);
    ASSERT_EQ(peer.requests().size(), 3);
    EXPECT_EQ(peer.requests()[0].fault, "status");
    EXPECT_EQ(peer.requests()[2].status, 200);
    EXPECT_EQ(peer.requests()[2].rawTarget, kVersionDocumentPath);
}

// The program serves the document always, a given file's bytes with --version-document.
TEST(VersionDocumentRouteProgram, ServesTheFileItIsGiven) {
    QTemporaryDir dir;
    const QByteArray document = R"({"latest_version": "99.0.0", "extra": [1, 2]})";
    QFile file(dir.filePath("version.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(document);
    // Closing flushes the bytes to disk before the other process opens the file.
    file.close();
    for (const bool given : {false, true}) {
        SCOPED_TRACE(given ? "given" : "built in");
        QProcess program;
        QStringList args{QStringLiteral("--port"), QStringLiteral("0")};
        if (given) args << QStringLiteral("--version-document") << file.fileName();
        program.start(QStringLiteral(ZV_FIRMWARE_PEER_PROGRAM), args);
        ASSERT_TRUE(program.waitForStarted(zv::test::scaledMs(5000)));
        // The program prints its base URL as its first line once it listens; with port 0 this is
        // how the test learns the port. If no line comes, the host check below fails on an empty
        // URL.
        zv::test::waitUntil([&] { return program.canReadLine(); }, 10000);
        const QUrl base(QString::fromUtf8(program.readLine()).trimmed());
        ASSERT_EQ(base.host(), QStringLiteral("127.0.0.1"));
        RawAnswer a = rawGet(quint16(base.port()), kVersionDocumentPath);
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.body, given ? document : builtInVersionDocument());
        program.terminate();
        EXPECT_TRUE(program.waitForFinished(zv::test::scaledMs(5000)));
    }
}

}  // namespace
}  // namespace fwpeer
