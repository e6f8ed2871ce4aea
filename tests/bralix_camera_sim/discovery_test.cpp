#include "sim_client.h"

namespace bralixsim::test {
namespace {

using Discovery = SimFixture;

TEST_F(Discovery, ProbeIsAnsweredWithOneObjectPerCamera) {
    const QList<QByteArray> replies = probe(sim, "ZANTRI_SCAN", 100);
    ASSERT_EQ(replies.size(), 1);
    const QByteArray expected =
        QString(R"({"ip":"%1","device_name":"Bralix Sim 1","mac":"%2","initialized":true,"port":%3})"
                R"({"ip":"%4","device_name":"Bralix Sim 2","mac":"%5","initialized":true,"port":%6})")
            .arg(cam(0).address(), cam(0).state().mac)
            .arg(cam(0).httpPort())
            .arg(cam(1).address(), cam(1).state().mac)
            .arg(cam(1).httpPort())
            .toUtf8();
    EXPECT_EQ(replies[0], expected);
    EXPECT_NE(cam(0).address(), cam(1).address());

    sim.setUdpOnePerCamera(true);
    cam(1).state().initialized = false;
    const QList<QByteArray> each = probe(sim, "ZANTRI_SCAN", 100);
    ASSERT_EQ(each.size(), 2);
    EXPECT_EQ(Json::parse(each[1].toStdString())["initialized"], false);

    cam(0).state().discoverable = false;
    const QList<QByteArray> one = probe(sim, "ZANTRI_SCAN", 100);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(Json::parse(one[0].toStdString())["ip"], cam(1).address().toStdString());
}

TEST_F(Discovery, OtherPayloadsAreIgnored) {
    for (const QByteArray& payload :
         {QByteArray("ZANTRI_SCAN\n"), QByteArray("zantri_scan"), QByteArray("ZANTRI_SCA"),
          QByteArray("ZANTRI_SCAN\0", 12), QByteArray("hello")}) {
        SCOPED_TRACE(payload.toStdString());
        EXPECT_TRUE(probe(sim, payload, 150).isEmpty());
        EXPECT_EQ(sim.udpProbes().last().payload, payload);
        EXPECT_FALSE(sim.udpProbes().last().answered);
    }
}

TEST_F(Discovery, ScriptedRepliesAreSentByteForByteOnePerProbe) {
    const QList<QByteArray> raw = {QByteArray("abc{\"ip\":", 9), QByteArray("\xff\xfe}{", 4), QByteArray()};
    sim.queueUdpReply(raw);
    sim.queueUdpReply({});
    EXPECT_EQ(probe(sim, "ZANTRI_SCAN", 100), raw);
    EXPECT_TRUE(probe(sim, "ZANTRI_SCAN", 150).isEmpty());
    EXPECT_EQ(probe(sim, "ZANTRI_SCAN", 100).size(), 1);  // scripts used up: the cameras answer

    for (const QString& name : BralixCameraSim::udpReplyPresetNames()) {
        SCOPED_TRACE(name.toStdString());
        const auto expected = sim.udpReplyPreset(name);
        ASSERT_TRUE(expected);
        ASSERT_TRUE(sim.queueUdpReplyPreset(name));
        EXPECT_EQ(probe(sim, "ZANTRI_SCAN", name == "none" ? 150 : 100), *expected);
    }
    EXPECT_FALSE(sim.queueUdpReplyPreset("no such preset"));
}

TEST_F(Discovery, PresetsHoldTheCasesTheyAreNamedFor) {
    const QByteArray all = sim.discoveryReplies().join();
    auto one = [&](const char* name) {
        const auto p = sim.udpReplyPreset(name);
        EXPECT_TRUE(p && p->size() == 1);
        return p && !p->isEmpty() ? p->first() : QByteArray();
    };
    EXPECT_TRUE(one("text_between").contains("\n-- next --\n"));
    EXPECT_TRUE(one("duplicate_ip").startsWith(all));
    EXPECT_EQ(one("duplicate_ip").count(QString("\"ip\":\"%1\"").arg(cam(0).address()).toUtf8()), 2);
    EXPECT_FALSE(one("missing_key").left(one("missing_key").indexOf('}')).contains("\"port\""));
    EXPECT_TRUE(one("brace_in_name").startsWith("{\"ip\"") && one("brace_in_name").contains("Cam } one"));
    EXPECT_TRUE(one("bad_utf8").contains("Cam \xff\xfe"));
    EXPECT_TRUE(sim.udpReplyPreset("none")->isEmpty());
}

}  // namespace
}  // namespace bralixsim::test
