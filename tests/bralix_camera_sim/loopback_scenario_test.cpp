/*
 * Exercises the simulator's address rule and its JSON scenario loader by running simulations on
 * loopback sockets. The first half checks that a camera or UDP address outside the accepted hosts,
 * or a port already held by another socket, makes the whole start fail with no camera left
 * listening. The second half feeds a scenario through applyScenario into a simulation, starts it,
 * and reads the result back from camera state, HTTP answers and UDP probes. Queued faults and
 * replies are consumed by these requests, so the order of the checks matters.
 */
#include <QTcpServer>
#include <QUdpSocket>

#include "sim_client.h"
#include "sim_scenario.h"

namespace bralixsim::test {
namespace {

TEST(Loopback, OnlyHostAddressesOfTheLoopbackNetwork) {
    for (const char* ok : {"127.0.0.1", "127.0.0.2", "127.1.2.3", "127.255.255.254"}) {
        EXPECT_TRUE(isLoopbackAddress(ok)) << ok;
    }
    for (const char* refused : {"0.0.0.0", "10.0.0.5", "192.168.1.20", "255.255.255.255", "127.0.0.0",
                                "127.255.255.255", "::1", "::ffff:127.0.0.2", "localhost", "", "128.0.0.1"}) {
        EXPECT_FALSE(isLoopbackAddress(refused)) << refused;
    }
}

TEST(Loopback, StartRefusesAnyOtherAddressAndBindsNothing) {
    struct Case {
        const char* camera;
        const char* udp;
    };
    for (const Case& c :
         {Case{"192.168.1.20", "127.0.0.1"}, Case{"0.0.0.0", "127.0.0.1"}, Case{"::1", "127.0.0.1"},
          Case{"127.0.0.2", "0.0.0.0"}, Case{"127.0.0.2", "10.0.0.1"}}) {
        SCOPED_TRACE(std::string(c.camera) + " / " + c.udp);
        BralixCameraSim sim;
        sim.setUdpEndpoint(c.udp, 0);
        CameraConfig good;
        good.address = "127.0.0.2";
        // The valid camera is added before the other one, so the last check of the loop shows that
        // a refusal further down the list leaves no earlier camera listening.
        SimCamera* first = sim.addCamera(good);
        CameraConfig other;
        other.address = c.camera;
        sim.addCamera(other);
        QString error;
        EXPECT_FALSE(sim.start(&error));
        // Looking for the range in the message tells this refusal apart from a bind failure such
        // as a port conflict.
        EXPECT_TRUE(error.contains("127.0.0.0/8")) << error.toStdString();
        EXPECT_FALSE(sim.isRunning());
        EXPECT_FALSE(first->listening());
    }

    // A camera added to a running simulation is checked the same way.
    BralixCameraSim sim;
    sim.setUdpEndpoint("127.0.0.1", 0);
    // With no cameras the simulation still starts, which makes the following addCamera a call on a
    // running one: it reports the bad address itself instead of leaving it to start().
    ASSERT_TRUE(sim.start());
    CameraConfig outside;
    outside.address = "10.1.2.3";
    QString error;
    EXPECT_EQ(sim.addCamera(outside, &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(sim.cameras().isEmpty());
}

TEST(Loopback, PortInUseFailsTheWholeStart) {
    QTcpServer taken;
    // Port 0 lets the system pick a free port. The socket stays open until the test ends, so
    // camera b, given the same address and port, cannot bind.
    ASSERT_TRUE(taken.listen(QHostAddress("127.0.0.3"), 0));
    BralixCameraSim sim;
    sim.setUdpEndpoint("127.0.0.1", 0);
    CameraConfig a;
    a.address = "127.0.0.2";
    SimCamera* first = sim.addCamera(a);
    CameraConfig b;
    b.address = "127.0.0.3";
    b.httpPort = taken.serverPort();
    sim.addCamera(b);
    QString error;
    EXPECT_FALSE(sim.start(&error));
    // Camera a has a usable address and port of its own, yet it must not stay up when its
    // neighbour fails.
    EXPECT_FALSE(first->listening());
    EXPECT_TRUE(error.contains("127.0.0.3")) << error.toStdString();
}

TEST(Scenario, CamerasFaultsAndScriptsFromJson) {
    const QByteArray scenario = R"({
      "udp": {"address": "127.0.0.1", "port": 0, "onePerCamera": true, "replies": ["none", ["raw {"]]},
      "cameras": [
        {"address": "127.0.0.7", "httpPort": 0, "deviceName": "Lab cam", "mac": "aa:bb", "initialized": false,
         "formats": [{"format": "YUYV", "width": 640, "height": 480, "framerate": 15}],
         "codecs": [{"name": "mjpeg", "description": "Motion JPEG", "available": true}],
         "settings": {"brightness": {"value": 5}, "focus": {"min": 0, "max": 9, "default": 3}},
         "models": [{"id": "m1", "name": "Only", "type": "classification", "loaded": true,
                     "metadata_type": "classification", "validation_errors": [{"message": "ok"}]}],
         "clampWrites": true, "sseIntervalMs": 50, "rtspPort": 9554,
         "rtspRefused": true, "rtspStallAfterFrames": 4, "rtspDescribeDelayMs": 250, "rtspEndlessHead": "line",
         "faults": {"GET /system/status": {"status": 500, "times": 1}, "*": {"delayMs": 5},
                    "GET /stream/status": {"endlessHead": "lines"}},
         "sse": ["cut", {"preset": "crlf", "metadataType": "landmarks"}, {"steps": [{"bytes": "x", "delayMs": 1}], "close": false}]},
        {"httpPort": 0}
      ]
    })";
    BralixCameraSim sim;
    QString error;
    ASSERT_TRUE(applyScenario(sim, scenario, {}, &error)) << error.toStdString();
    ASSERT_TRUE(sim.start(&error)) << error.toStdString();
    ASSERT_EQ(sim.cameras().size(), 2);
    SimCamera& lab = *sim.camera(0);
    EXPECT_EQ(lab.address(), "127.0.0.7");
    EXPECT_EQ(sim.camera(1)->address(), "127.0.0.3");  // second in line from the first address
    // Name and address both follow the camera's position in the list: index 1 gives "Sim 2", and
    // its address does not continue from the first camera's 127.0.0.7.
    EXPECT_EQ(sim.camera(1)->state().deviceName, "Bralix Sim 2");
    EXPECT_EQ(lab.state().formats.size(), 1);
    // The scenario selects neither a format nor a codec; the single entry of each list is expected
    // to become the selection.
    EXPECT_EQ(lab.state().selectedFormat.format, "YUYV");
    EXPECT_EQ(lab.state().selectedCodec, "mjpeg");
    EXPECT_EQ(lab.state().setting("brightness")->value, 5);
    // "focus" has no "value" in the scenario, so its default of 3 becomes the current value,
    // whereas brightness states 5 directly.
    EXPECT_EQ(lab.state().setting("focus")->value, 3);
    EXPECT_EQ(lab.state().setting("focus")->id, 27);
    EXPECT_EQ(lab.state().models.size(), 1);
    EXPECT_EQ(lab.state().models[0].validationErrors[0].message, "ok");
    EXPECT_TRUE(lab.state().clampWrites);
    EXPECT_EQ(lab.rtspPort(), 9554);
    EXPECT_EQ(sim.camera(1)->rtspPort(), 8554);  // the program's default
    EXPECT_TRUE(lab.state().rtspRefused);
    EXPECT_EQ(lab.state().rtspStallAfterFrames, 4);
    EXPECT_EQ(lab.state().rtspDescribeDelayMs, 250);
    EXPECT_EQ(lab.state().rtspEndlessHead, EndlessHead::line);
    EXPECT_EQ(lab.queuedSseScripts(), 3);
    EXPECT_EQ(sim.queuedUdpReplies(), 2);

    // The fault has "times": 1, so this first request uses it up and the same request on the next
    // line gets the normal answer.
    EXPECT_EQ(request(lab, "GET", "/system/status").status, 500);
    const HttpResponse second = request(lab, "GET", "/system/status");
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(second.json()["initialized"], false);
    EXPECT_EQ(lab.requests().last().fault, "");  // its own fault, used up, wins over "*"
    EXPECT_EQ(request(lab, "GET", "/stream/formats").status, 200);
    EXPECT_EQ(lab.requests().last().fault, "delay");
    // The answer has no end to wait for, so the predicate stops reading after 64 KiB. By then a
    // normal header would have reached its blank line.
    const RawExchange endless =
        exchange(lab.address(), lab.httpPort(), {"GET /stream/status HTTP/1.1\r\n\r\n"},
                 [](const QByteArray& b) { return b.size() > 64 * 1024; });
    EXPECT_FALSE(endless.bytes.contains("\r\n\r\n"));
    EXPECT_EQ(lab.requests().last().fault, "endless_head");

    // Probes take the queued replies in order: "none" gives silence, then the raw text arrives as
    // a single datagram despite two cameras. With the queue empty, the third probe gets the
    // regular answer, split by onePerCamera into two datagrams.
    EXPECT_TRUE(probe(sim, "ZANTRI_SCAN").isEmpty());
    EXPECT_EQ(probe(sim, "ZANTRI_SCAN"), QList<QByteArray>{"raw {"});
    EXPECT_EQ(probe(sim, "ZANTRI_SCAN").size(), 2);  // one datagram per camera
}

TEST(Scenario, DefaultsAndRefusals) {
    BralixCameraSim sim;
    ScenarioDefaults defaults;
    defaults.cameras = 3;
    defaults.firstAddress = "127.0.0.20";
    defaults.httpPort = 0;
    defaults.udpPort = 0;
    QString error;
    ASSERT_TRUE(applyScenario(sim, {}, defaults, &error)) << error.toStdString();
    ASSERT_EQ(sim.cameras().size(), 3);
    EXPECT_EQ(sim.camera(2)->address(), "127.0.0.22");
    EXPECT_EQ(sim.camera(2)->state().deviceName, "Bralix Sim 3");

    struct Case {
        const char* json;
        const char* mentions;
    };
    // The misspelt keys are deliberate: an unknown key has to be refused and named by its path,
    // not ignored. Other cases cover values of the wrong type or range and names that do not
    // exist.
    const QList<Case> cases = {
        {"{\"camras\": []}", "scenario.camras"},
        {"{\"cameras\": [{\"adress\": \"127.0.0.2\"}]}", "cameras[0].adress"},
        {"{\"cameras\": [{\"address\": \"192.168.0.9\"}]}", "127.0.0.0/8"},
        {"{\"udp\": {\"address\": \"0.0.0.0\"}}", "udp.address"},
        {"{\"cameras\": [{\"faults\": {\"GET /nowhere\": {\"status\": 500}}}]}", "GET /nowhere"},
        {"{\"cameras\": [{\"sse\": [\"nope\"]}]}", "cameras[0].sse[0]"},
        {"{\"cameras\": [{\"settings\": {\"zoom\": {\"min\": \"1\"}}}]}", "cameras[0].settings.zoom.min"},
        {"{\"udp\": {\"replies\": [\"nope\"]}}", "udp.replies[0]"},
        {"{\"cameras\": [{\"ospFlag\": \"on\"}]}", "ospFlag"},
        {"{\"cameras\": [{\"rtspStallAfterFrames\": -2}]}", "cameras[0].rtspStallAfterFrames"},
        {"not json", "scenario"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        BralixCameraSim refused;
        QString why;
        EXPECT_FALSE(applyScenario(refused, c.json, {}, &why));
        EXPECT_TRUE(why.contains(c.mentions)) << why.toStdString();
        // A refused scenario adds no camera, even where the faulty entry is a detail inside an
        // otherwise usable one.
        EXPECT_TRUE(refused.cameras().isEmpty());
    }
}

}  // namespace
}  // namespace bralixsim::test
