/*
 * Sets faults on a simulated camera, sends requests and checks both what reaches the client and
 * what the camera logs. setFault() ties an HttpFault to a route key, and a later call with the
 * same key replaces it. Faults that break HTTP itself are seen through exchange(), which gives the
 * raw bytes and tells whether the peer closed; ordinary answers go through get(), put() and
 * post(). Misbehaviour of stream start and stop is set as flags in the camera's state instead.
 */
#include <QTcpSocket>

#include <gtest/gtest-spi.h>

#include "sim_client.h"
#include "support/bralix_camera_rig.h"
#include "support/test_support.h"

namespace bralixsim::test {
namespace {

using Faults = SimFixture;

const QByteArray kGain = "GET /image/current-gain HTTP/1.1\r\n\r\n";

// Whatever a fault leaves unset gets a default: a status of 500 alone comes with the standard
// error body, and a body alone comes with status 200.
TEST_F(Faults, AnswerReplacingFaults) {
    struct Case {
        const char* name;
        HttpFault fault;
        int status;
        QByteArray body;
    };
    HttpFault status;
    status.status = 500;
    HttpFault body;
    body.body = "{\"current_gain\": 12.5}";
    HttpFault both;
    both.status = 202;
    both.body = "not json";
    both.contentType = "text/plain";
    const QList<Case> cases = {
        {"status", status, 500, R"({"error":"Simulated failure"})"},
        {"body", body, 200, "{\"current_gain\": 12.5}"},
        {"status and body", both, 202, "not json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cam().setFault("GET /image/current-gain", c.fault);
        const HttpResponse r = get("/image/current-gain");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.header("Content-Type"), c.fault.contentType);
        EXPECT_EQ(r.header("Connection"), "close");
        EXPECT_EQ(cam().requests().last().status, c.status);
        // A status takes precedence in the log: the case that sets both is logged as "status", not
        // "body".
        EXPECT_EQ(cam().requests().last().fault, c.fault.status ? "status" : "body");
    }
    // Other routes and the other camera are unaffected.
    EXPECT_EQ(get("/image/current-exposure").status, 200);
    EXPECT_EQ(get("/image/current-gain", 1).status, 200);
}

TEST_F(Faults, RawBytesHangAndCloseWithoutAnswer) {
    HttpFault raw;
    // The head promises 100 bytes but 12 follow before the close, so a client sees a body cut
    // short.
    raw.raw = QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"current_ga");
    cam().setFault("GET /image/current-gain", raw);
    RawExchange x = exchange(cam().address(), cam().httpPort(), {kGain});
    EXPECT_EQ(x.bytes, *raw.raw);
    EXPECT_TRUE(x.closedByPeer);
    EXPECT_EQ(cam().requests().last().fault, "raw");

    HttpFault close;
    close.close = true;
    cam().setFault("GET /image/current-gain", close);
    x = exchange(cam().address(), cam().httpPort(), {kGain});
    EXPECT_TRUE(x.connected);
    EXPECT_TRUE(x.closedByPeer);
    EXPECT_TRUE(x.bytes.isEmpty());
    EXPECT_EQ(cam().requests().last().fault, "close");
    // Status 0 in the log stands for a request that got no answer.
    EXPECT_EQ(cam().requests().last().status, 0);

    HttpFault hang;
    hang.hang = true;
    cam().setFault("GET /image/current-gain", hang);
    // With no stop test and no close from the camera, the exchange can end only by its own limit,
    // set to 300 here. A hang and a close both give no bytes; closedByPeer tells them apart.
    x = exchange(cam().address(), cam().httpPort(), {kGain}, {}, 300);
    EXPECT_FALSE(x.closedByPeer);
    EXPECT_TRUE(x.bytes.isEmpty());
    EXPECT_EQ(cam().requests().last().fault, "hang");
    EXPECT_EQ(cam().requests().last().route, "GET /image/current-gain");  // the request was read whole
}

// The test rig's check at its stop rests on the count of open connections: a hanging request's
// connection counts until its client lets go, and the rig names it.
TEST_F(Faults, AConnectionCountsUntilItsClientLetsGoAndTheRigNamesIt) {
    HttpFault hang;
    hang.hang = true;
    cam().setFault("GET /image/current-gain", hang);
    QTcpSocket client;
    client.connectToHost(cam().address(), cam().httpPort());
    client.write(kGain);
    // connectToHost() and write() return before anything has reached the camera, so the count of
    // connections means something only once the request is logged.
    ASSERT_TRUE(zv::test::waitUntil([&] { return cam().requests().size() == 1; }));
    EXPECT_EQ(cam().openConnections(), 1);
    EXPECT_EQ(cam(1).openConnections(), 0);
    // The macro turns the rig's failure into a pass, and fails itself if the rig reports nothing
    // or its message lacks this text.
    EXPECT_NONFATAL_FAILURE(rig.expectNothingOpen(50),
                            "still has 1 HTTP connection(s) (unanswered: GET /image/current-gain) open");
    // abort() drops the socket at once, but the camera may notice a little later, so the rig's
    // check comes before the count is read.
    client.abort();
    EXPECT_TRUE(rig.expectNothingOpen());
    EXPECT_EQ(cam().openConnections(), 0);
}

// A status line, then header bytes that never end (one line, or lines), for as long as the client
// reads; the connection goes once the client lets go.
TEST_F(Faults, AnEndlessHeaderKeepsComingUntilTheClientGoes) {
    for (const EndlessHead kind : {EndlessHead::line, EndlessHead::lines}) {
        SCOPED_TRACE(kind == EndlessHead::line ? "line" : "lines");
        HttpFault endless;
        endless.endlessHead = kind;
        cam().setFault("GET /image/current-gain", endless);
        // The stop test ends the reading after more than 524288 bytes; the camera would not end
        // it.
        const RawExchange x = exchange(cam().address(), cam().httpPort(), {kGain},
                                       [](const QByteArray& b) { return b.size() > 512 * 1024; });
        EXPECT_FALSE(x.closedByPeer);
        ASSERT_GT(x.bytes.size(), 512 * 1024);
        EXPECT_TRUE(x.bytes.startsWith("HTTP/1.1 200 OK\r\n"));
        EXPECT_FALSE(x.bytes.contains("\r\n\r\n")) << "the header never ends";
        const QByteArray rest = x.bytes.mid(x.bytes.indexOf("X-Padding: "));
        // Half a megabyte of separate header lines holds more than 1000 line feeds, one endless
        // line does not. Comparing the two truth values checks both kinds with one statement.
        EXPECT_EQ(rest.count('\n') > 1000, kind == EndlessHead::lines);
        EXPECT_EQ(cam().requests().last().fault, "endless_head");
        EXPECT_TRUE(rig.expectNothingOpen()) << "the client's close ends it";
    }
}

TEST_F(Faults, DelayAnswersLateAndStateChangesOnlyWithTheAnswer) {
    HttpFault delay;
    delay.delayMs = 300;
    // The key is the route's pattern, not a concrete path, so the PUT to gamma below matches it.
    cam().setFault("PUT /image/settings/{name}", delay);
    bool earlyAnswer = false;
    const RawExchange x =
        exchange(cam().address(), cam().httpPort(),
                 {"PUT /image/settings/gamma HTTP/1.1\r\nContent-Length: 13\r\n\r\n{\"value\":150}"},
                 [&](const QByteArray& b) {
                     // 220 is the value before the PUT. Bytes that arrive while it still holds
                     // would mean the answer left before the change was made. Returning false
                     // keeps the exchange reading.
                     if (!b.isEmpty() && cam().state().setting("gamma")->value == 220) earlyAnswer = true;
                     return false;
                 });
    EXPECT_FALSE(earlyAnswer);
    EXPECT_EQ(parseResponse(x.bytes).status, 200);
    EXPECT_EQ(cam().state().setting("gamma")->value, 150);
    EXPECT_EQ(cam().requests().last().fault, "delay");

    // A fault that replaces the answer leaves the state alone.
    HttpFault refuse;
    refuse.status = 500;
    cam().setFault("PUT /image/settings/{name}", refuse);
    EXPECT_EQ(put("/image/settings/gamma", "{\"value\":180}").status, 500);
    EXPECT_EQ(cam().state().setting("gamma")->value, 150);
}

TEST_F(Faults, TimesAfterCallsAndEveryRoute) {
    HttpFault fault;
    fault.status = 503;
    // One call passes, the next two fail, and then the route answers normally again: 200, 503,
    // 503, 200, 200.
    fault.afterCalls = 1;
    fault.times = 2;
    cam().setFault("GET /system/status", fault);
    QList<int> statuses;
    for (int i = 0; i < 5; ++i) statuses << get("/system/status").status;
    EXPECT_EQ(statuses, (QList<int>{200, 503, 503, 200, 200}));

    HttpFault everywhere;
    everywhere.status = 418;
    // The "*" key serves routes that have no entry of their own, and clearFaults() ends it as
    // well.
    cam().setFault("*", everywhere);
    EXPECT_EQ(get("/stream/formats").status, 418);
    EXPECT_EQ(get("/system/status").status, 200);  // its own (used-up) fault wins
    cam().clearFaults();
    EXPECT_EQ(get("/stream/formats").status, 200);
}

TEST_F(Faults, StreamStartAndStopFaults) {
    const QByteArray start = R"({"width":1920,"height":1080,"framerate":30,"format":"NV12","codec":"h264"})";
    // Start is answered with 200 although nothing runs, so a client has to ask for the status to
    // find out.
    cam().state().startNeverRuns = true;
    EXPECT_EQ(post("/stream/start", start).status, 200);
    EXPECT_EQ(get("/stream/status").json()["running"], false);
    cam().state().startNeverRuns = false;
    // startNeverRuns is cleared first, or running would stay false here. The key rtsp_url is left
    // out altogether, not set to null.
    cam().state().startWithoutUrl = true;
    EXPECT_EQ(post("/stream/start", start).status, 200);
    const Json status = get("/stream/status").json();
    EXPECT_EQ(status["running"], true);
    EXPECT_FALSE(status.contains("rtsp_url"));
    // Needs the stream left running by the step before: stop answers 200, yet the status still
    // says running.
    cam().state().stopKeepsRunning = true;
    EXPECT_EQ(post("/stream/stop").status, 200);
    EXPECT_EQ(get("/stream/status").json()["running"], true);
}

}  // namespace
}  // namespace bralixsim::test
