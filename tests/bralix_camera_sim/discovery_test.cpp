/*
 * Sends UDP probes to the simulator and compares the datagrams that come back, byte for byte where
 * the text is known. After a probe the tests also read the simulator's log through
 * udpProbes().last(), which tells the sending addresses and whether an answer went out. Modes and
 * camera state set in a test hold for its later probes, and queued replies are used up one per
 * probe, so the order of the steps matters.
 */
#include "sim_client.h"

namespace bralixsim::test {
namespace {

using Discovery = SimFixture;

// A camera answers for itself, from its own address; the relay mode puts every camera's object in
// one datagram from the responder's address (what a careful client takes nothing from).
TEST_F(Discovery, EachCameraAnswersFromItsOwnAddressOrTheResponderRelaysAll) {
    // Key order and spacing are part of the expected bytes. The two-argument arg() fills %1 and %2
    // in one pass; the next calls fill the lowest marker left, so %3 gets the port and then %4 the
    // number, though %4 stands earlier in the text.
    const auto object = [&](int i) {
        return QString(R"({"ip":"%1","device_name":"Bralix Sim %4","mac":"%2","initialized":true,"port":%3})")
            .arg(cam(i).address(), cam(i).state().mac)
            .arg(cam(i).httpPort())
            .arg(i + 1)
            .toUtf8();
    };
    EXPECT_EQ(probe(sim, "ZANTRI_SCAN"), (QList<QByteArray>{object(0), object(1)}));
    EXPECT_EQ(sim.udpProbes().last().sentFrom, (QStringList{cam(0).address(), cam(1).address()}));
    EXPECT_NE(cam(0).address(), cam(1).address());

    sim.setUdpOnePerCamera(false);
    // The two objects follow each other with no separator, so a client has to find the boundary
    // itself.
    EXPECT_EQ(probe(sim, "ZANTRI_SCAN"), QList<QByteArray>{object(0) + object(1)});
    EXPECT_EQ(sim.udpProbes().last().sentFrom, QStringList{"127.0.0.1"});

    sim.setUdpOnePerCamera(true);
    // An uninitialized camera still answers and reports its state; one that is not discoverable
    // stays silent, which takes the count from 2 to 1.
    cam(1).state().initialized = false;
    const QList<QByteArray> each = probe(sim, "ZANTRI_SCAN");
    ASSERT_EQ(each.size(), 2);
    EXPECT_EQ(Json::parse(each[1].toStdString())["initialized"], false);

    cam(0).state().discoverable = false;
    const QList<QByteArray> one = probe(sim, "ZANTRI_SCAN");
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(Json::parse(one[0].toStdString())["ip"], cam(1).address().toStdString());
}

TEST_F(Discovery, OtherPayloadsAreIgnored) {
    // The explicit length 12 keeps the trailing NUL. Without it the payload would be the 11
    // characters of the real probe and would be answered.
    for (const QByteArray& payload :
         {QByteArray("ZANTRI_SCAN\n"), QByteArray("zantri_scan"), QByteArray("ZANTRI_SCA"),
          QByteArray("ZANTRI_SCAN\0", 12), QByteArray("hello")}) {
        SCOPED_TRACE(payload.toStdString());
        EXPECT_TRUE(probe(sim, payload).isEmpty());
        EXPECT_EQ(sim.udpProbes().last().payload, payload);
        EXPECT_FALSE(sim.udpProbes().last().answered);
    }
}

TEST_F(Discovery, ScriptedRepliesAreSentByteForByteOnePerProbe) {
    const QList<QByteArray> raw = {QByteArray("abc{\"ip\":", 9), QByteArray("\xff\xfe}{", 4), QByteArray()};
    sim.queueUdpReply(raw);
    // An empty list is a script too: it uses up one probe with silence, while an empty queue lets
    // the cameras answer.
    sim.queueUdpReply({});
    sim.queueUdpReply({"x"}, "127.0.0.9");
    EXPECT_EQ(probe(sim, "ZANTRI_SCAN"), raw);
    EXPECT_EQ(sim.udpProbes().last().sentFrom, (QStringList{"127.0.0.1", "127.0.0.1", "127.0.0.1"}));
    EXPECT_TRUE(probe(sim, "ZANTRI_SCAN").isEmpty());
    EXPECT_EQ(probe(sim, "ZANTRI_SCAN"), QList<QByteArray>{"x"});
    EXPECT_EQ(sim.udpProbes().last().sentFrom, QStringList{"127.0.0.9"});
    EXPECT_EQ(probe(sim, "ZANTRI_SCAN").size(), 2);  // scripts used up: the cameras answer

    for (const QString& name : BralixCameraSim::udpReplyPresetNames()) {
        SCOPED_TRACE(name.toStdString());
        const auto expected = sim.udpReplyPreset(name);
        ASSERT_TRUE(expected);
        ASSERT_TRUE(sim.queueUdpReplyPreset(name));
        EXPECT_EQ(probe(sim, "ZANTRI_SCAN"), *expected);
        // Built around the first camera's object, so sent from its address.
        for (const QString& from : sim.udpProbes().last().sentFrom) EXPECT_EQ(from, cam(0).address());
    }
    EXPECT_FALSE(sim.queueUdpReplyPreset("no such preset"));
}

TEST_F(Discovery, PresetsHoldTheCasesTheyAreNamedFor) {
    const QByteArray all = sim.discoveryReplies().join();
    // Returns a value, so it can't use ASSERT; a missing preset is recorded as a failure and
    // yields an empty array.
    auto one = [&](const char* name) {
        const auto p = sim.udpReplyPreset(name);
        EXPECT_TRUE(p && p->size() == 1);
        return p && !p->isEmpty() ? p->first() : QByteArray();
    };
    EXPECT_TRUE(one("text_between").contains("\n-- next --\n"));
    EXPECT_TRUE(one("duplicate_ip").startsWith(all));
    EXPECT_EQ(one("duplicate_ip").count(QString("\"ip\":\"%1\"").arg(cam(0).address()).toUtf8()), 2);
    // Looks just at the bytes before the first closing brace, since later objects may carry a
    // port.
    EXPECT_FALSE(one("missing_key").left(one("missing_key").indexOf('}')).contains("\"port\""));
    EXPECT_TRUE(one("brace_in_name").startsWith("{\"ip\"") && one("brace_in_name").contains("Cam } one"));
    EXPECT_TRUE(one("bad_utf8").contains("Cam \xff\xfe"));
    EXPECT_TRUE(sim.udpReplyPreset("none")->isEmpty());
}

}  // namespace
}  // namespace bralixsim::test
