/*
 * Exercises camera discovery over UDP from the inside out. The first tests cover plain functions:
 * choosing broadcast targets and routes from interface addresses, reading settings from variables,
 * and cutting reply text into JSON objects. The fixture tests then use real sockets on the
 * loopback interface: a data source sends a probe, simulated cameras answer with their own or
 * queued replies, and the scan collects them until its window ends or the discoveries are ended.
 * The checks look at the cameras found and at the log, where refused replies and failed sends must
 * show. Changes to the fixture's settings have to come before the scan starts.
 */
#include <sys/resource.h>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "bralix_test_support.h"
#include "core/errors/app_errors.h"
#include "features/bralix/data/datasources/bralix_discovery_scan.h"
#include "features/bralix/data/datasources/bralix_discovery_settings.h"
#include "features/bralix/data/datasources/bralix_remote_data_source_impl.h"
#include "features/bralix/data/repositories/bralix_repository_impl.h"
#include "features/bralix/domain/exceptions/bralix_exceptions.h"
#include "support/bralix_camera_rig.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

const QString kDiscoveryTag = QStringLiteral("BralixDataSource");

TEST(BralixBroadcastTargetsTest, OneTargetPerIpv4AddressByTheNetworkRule) {
    struct Case {
        QStringList addresses;
        QStringList targets;
    };
    const std::vector<Case> cases{
        {{"10.88.17.4"}, {"10.88.23.255"}},
        {{"10.88.0.1", "10.88.255.9"}, {"10.88.7.255", "10.88.255.255"}},
        {{"10.20.4.9"}, {"10.20.5.255"}},
        {{"10.20.5.200"}, {"10.20.5.255"}},
        {{"192.168.1.20"}, {"192.168.1.255"}},
        {{"10.1.17.4"}, {"10.1.17.255"}},
        {{"10.88.17.4", "192.168.1.20"}, {"10.88.23.255", "192.168.1.255"}},
        // Two addresses in one subnet send twice.
        {{"10.20.4.9", "10.20.5.200"}, {"10.20.5.255", "10.20.5.255"}},
        {{"127.0.0.1", "169.254.3.4", "::1", "fe80::1", "2001:db8::5"}, {}},
        {{"169.254.3.4", "172.16.9.1", "::1"}, {"172.16.9.255"}},
    };
    for (const Case& c : cases) {
        QList<QHostAddress> addresses;
        for (const QString& a : c.addresses) addresses << QHostAddress(a);
        EXPECT_EQ(bralixBroadcastTargets(addresses), c.targets) << c.addresses.join(' ').toStdString();
    }
}

// The probe goes out from the interface whose network holds the target, and replies come back
// only there; a target no interface is on gets no socket.
TEST(BralixDiscoveryRoutesTest, EachTargetGoesOutFromItsOwnInterface) {
    auto entry = [](const char* ip, const char* mask) {
        QNetworkAddressEntry e;
        e.setIp(QHostAddress(QString::fromLatin1(ip)));
        e.setNetmask(QHostAddress(QString::fromLatin1(mask)));
        return e;
    };
    const QList<QNetworkAddressEntry> interfaces{entry("127.0.0.1", "255.0.0.0"),
                                                 entry("192.168.1.20", "255.255.255.0"),
                                                 entry("10.88.17.4", "255.255.248.0")};
    const QList<BralixDiscoveryRoute> routes = bralixTargetRoutes(
        {"127.0.0.1", "127.0.0.5", "192.168.1.255", "192.168.1.77", "10.88.23.255", "172.16.0.255", "bogus"},
        interfaces);
    // A route holds the target, the local address to send from, and a reason that is empty when
    // the route is usable. Targets without a route stay in the list at their place, with a null
    // address, instead of being dropped.
    const QList<BralixDiscoveryRoute> expected{
        {"127.0.0.1", QHostAddress("127.0.0.1"), {}},
        {"127.0.0.5", QHostAddress("127.0.0.1"), {}},
        {"192.168.1.255", QHostAddress("192.168.1.20"), {}},
        {"192.168.1.77", QHostAddress("192.168.1.20"), {}},
        {"10.88.23.255", QHostAddress("10.88.17.4"), {}},
        {"172.16.0.255", QHostAddress(), "No interface of this host is on its network"},
        {"bogus", QHostAddress(), "Not an IPv4 address"},
    };
    EXPECT_EQ(routes, expected);
    EXPECT_EQ(bralixBroadcastRoutes({QHostAddress("10.88.17.4"), QHostAddress("127.0.0.1")}),
              (QList<BralixDiscoveryRoute>{{"10.88.23.255", QHostAddress("10.88.17.4"), {}}}));
}

TEST(BralixDiscoverySettingsTest, VariablesOverrideTheDefaults) {
    struct Case {
        std::optional<QString> targets;
        std::optional<QString> port;
        std::optional<QStringList> wantTargets;
        quint16 wantPort;
    };
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, std::nullopt, 9999},
        {"", std::nullopt, QStringList{}, 9999},
        {" 127.0.0.1 , ,10.0.0.255", "40000", QStringList{"127.0.0.1", "10.0.0.255"}, 40000},
        {"127.0.0.1", "0", QStringList{"127.0.0.1"}, 9999},
        {"127.0.0.1", "65536", QStringList{"127.0.0.1"}, 9999},
        {"127.0.0.1", "99x", QStringList{"127.0.0.1"}, 9999},
    };
    for (const Case& c : cases) {
        const auto s = BralixDiscoverySettings::fromValues(c.targets, c.port);
        EXPECT_EQ(s.targets, c.wantTargets) << c.targets.value_or("unset").toStdString();
        EXPECT_EQ(s.port, c.wantPort) << c.port.value_or("unset").toStdString();
    }
    // The test main keeps every test from broadcasting.
    EXPECT_EQ(BralixDiscoverySettings::fromEnvironment().targets, QStringList{});
}

TEST(BralixReplySplitTest, ObjectsByBraceDepthOutsideStrings) {
    struct Case {
        QString text;
        QStringList objects;
    };
    // Braces count only outside strings, so the splitter has to follow quotes and escapes. In the
    // fourth case the escaped quotes keep }{ inside the name, while the double backslash is itself
    // an escape pair, so the quote after it ends the string and the next brace closes the object.
    // Text between objects is dropped, and an object that is not closed yields nothing.
    const std::vector<Case> cases{
        {R"({"a":1}{"b":2})", {R"({"a":1})", R"({"b":2})"}},
        {R"(reply:{"a":{"x":1}} -- {"b":2} end)", {R"({"a":{"x":1}})", R"({"b":2})"}},
        {R"({"n":"Cam } one"}{"b":2})", {R"({"n":"Cam } one"})", R"({"b":2})"}},
        {R"({"n":"say \"}{\" \\"}{"b":2})", {R"({"n":"say \"}{\" \\"})", R"({"b":2})"}},
        // A stray closing brace outside an object does not drive the depth below 0.
        {R"(}} {"b":2})", {R"({"b":2})"}},
        {R"({"a":1)", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitReplyObjects(c.text), c.objects) << c.text.toStdString();
}

// Three simulated cameras answering probes on 127.0.0.1, and a data source whose probe goes only
// there.
class BralixDiscoveryTest : public ::testing::Test {
protected:
    static constexpr int kWindowMs = 800;

    void SetUp() override {
        ASSERT_TRUE(rig.start());
        settings = {.targets = QStringList{rig.discoveryTarget()}, .port = rig.discoveryPort()};
    }

    // Takes the settings by value, so a later change to the fixture's settings does not reach a
    // source already made.
    BralixRemoteDataSourceImpl sourceWith(BralixDiscoverySettings s) {
        return BralixRemoteDataSourceImpl(*client, {}, std::move(s));
    }

    std::vector<BralixModel> scan() {
        BralixRemoteDataSourceImpl source = sourceWith(settings);
        return await(source.discoverDevices(kWindowMs));
    }

    static QStringList found(const std::vector<BralixModel>& models) {
        QStringList out;
        for (const auto& m : models) out << m.ip() + " " + m.deviceName();
        return out;
    }

    QString camera(int i) const { return sim.camera(i)->address() + " " + sim.camera(i)->state().deviceName; }
    QString replyOf(int i) const { return QString::fromUtf8(sim.discoveryReplies().at(i)); }

    // Keeps only the data source's error entries. Warnings, such as those for replies ignored
    // because of their sender, are left out, so tests look those up in the log directly.
    std::vector<LogCapture::Entry> errors() const {
        std::vector<LogCapture::Entry> out;
        for (const auto& e : log.withTag(kDiscoveryTag)) {
            if (e.level == LogLevel::error) out.push_back(e);
        }
        return out;
    }

    // Has to precede sim, which is bound to the rig's simulator while the fixture is built; SetUp
    // starts the rig only afterwards.
    BralixCameraRig rig{{.cameras = 3}};
    bralixsim::BralixCameraSim& sim = rig.sim();
    BralixDiscoverySettings settings;
    std::shared_ptr<HttpClient> client = std::make_shared<HttpClient>();
    LogCapture log;
};

TEST_F(BralixDiscoveryTest, EachCameraAnsweringForItselfIsFound) {
    const auto models = scan();
    EXPECT_EQ(found(models), (QStringList{camera(0), camera(1), camera(2)}));
    ASSERT_EQ(sim.udpProbes().size(), 1);
    EXPECT_EQ(sim.udpProbes()[0].payload, QByteArray("ZANTRI_SCAN"));
    EXPECT_EQ(sim.udpProbes()[0].sender, "127.0.0.1") << "the scan's socket is on the target's interface";
    EXPECT_EQ(sim.udpProbes()[0].sent.size(), 3);  // one datagram per camera, each from its address
    const BralixModel& first = models.front();
    EXPECT_EQ(first.port(), sim.camera(0)->httpPort());
    EXPECT_EQ(first.mac(), sim.camera(0)->state().mac);
    EXPECT_TRUE(first.initialized());
    EXPECT_FALSE(first.isConnected());
    EXPECT_FALSE(first.isStreaming());
    EXPECT_FALSE(first.streamStatus());
    EXPECT_TRUE(errors().empty());
    EXPECT_TRUE(log.entries().empty());
}

// A host may only announce itself: objects naming any other address are skipped, so a relay
// (or an attacker) cannot send the application to cameras elsewhere.
TEST_F(BralixDiscoveryTest, RepliesForAnotherAddressThanTheSendersAreSkipped) {
    sim.setUdpOnePerCamera(false);  // all three objects in one datagram from 127.0.0.1
    EXPECT_TRUE(scan().empty());
    const auto skipped = log.withPrefix("Discovery reply for ");
    ASSERT_EQ(skipped.size(), 3u);
    EXPECT_EQ(skipped[0].message, "Discovery reply for " + sim.camera(0)->address() +
                                      " from 127.0.0.1 ignored: a camera answers for itself only");
    EXPECT_EQ(skipped[0].level, LogLevel::warning);
    EXPECT_TRUE(errors().empty());
}

// One 55 KB datagram naming 606 cameras once made 606 cameras and about 1,200 requests: only a few
// objects of a datagram are read, and a scan takes a bounded number of cameras.
TEST_F(BralixDiscoveryTest, ObjectsPerDatagramAndCamerasPerScanAreCapped) {
    QByteArray flood;
    for (int i = 0; i < 606; ++i) {
        flood +=
            QStringLiteral(
                R"({"ip":"127.0.%1.%2","device_name":"Fake %3","mac":"m","initialized":true,"port":8080})")
                .arg(1 + i / 250)
                .arg(1 + i % 250)
                .arg(i)
                .toUtf8();
    }
    ASSERT_GT(flood.size(), 50000);
    // The datagram is sent from the address of its first object. Of the 8 objects read, that one
    // matches the sender and the other 7 are logged as naming someone else; the cut at 8 gets one
    // line of its own.
    sim.queueUdpReply({flood}, QStringLiteral("127.0.1.1"));
    EXPECT_EQ(found(scan()), QStringList{"127.0.1.1 Fake 0"}) << "the sender's own object only";
    EXPECT_EQ(log.withPrefix("Discovery reply for ").size(), 7u) << "8 objects read, 598 never parsed";
    EXPECT_EQ(log.withPrefix("Discovery reply from 127.0.1.1 holds more than 8 objects").size(), 1u);

    log.clear();
    // The queued flood served the previous probe, so the three cameras answer this scan
    // themselves; the third is the one left out.
    settings.maxCamerasPerScan = 2;
    EXPECT_EQ(found(scan()), (QStringList{camera(0), camera(1)}));
    EXPECT_EQ(log.withMessage("More than 2 cameras answered the discovery: the rest is ignored").size(), 1u);
}

TEST_F(BralixDiscoveryTest, ScriptedRepliesOfTheCamera) {
    // Each preset comes from the first camera's address: its own objects count, the others' not.
    struct Case {
        const char* preset;
        std::function<QStringList()> want;
        QStringList loggedPrefixes;
    };
    const std::vector<Case> cases{
        {"text_between", [&] { return QStringList{camera(0)}; }, {}},
        {"duplicate_ip", [&] { return QStringList{camera(0)}; }, {}},
        {"missing_key", [&] { return QStringList{camera(0)}; }, {"Failed to parse device JSON: {"}},
        // The brace inside the first name costs neither that camera nor the objects after it.
        {"brace_in_name", [&] { return QStringList{sim.camera(0)->address() + " Cam } one"}; }, {}},
        {"bad_utf8", [] { return QStringList{}; }, {"Failed to decode UDP response"}},
        {"none", [] { return QStringList{}; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        log.clear();
        ASSERT_TRUE(sim.queueUdpReplyPreset(c.preset));
        EXPECT_EQ(found(scan()), c.want());
        const auto logged = errors();
        ASSERT_EQ(logged.size(), size_t(c.loggedPrefixes.size()));
        for (int i = 0; i < c.loggedPrefixes.size(); ++i)
            EXPECT_TRUE(logged[i].message.startsWith(c.loggedPrefixes[i]));
    }
}

TEST_F(BralixDiscoveryTest, ObjectWithoutPortIsLoggedWithItsTextAndSkipped) {
    ASSERT_TRUE(sim.queueUdpReplyPreset("missing_key"));
    scan();
    const auto logged = errors();
    ASSERT_EQ(logged.size(), 1u);
    // The logged text is the object as received: it names the camera's address but has no port
    // key, which is what the parser complains about.
    EXPECT_FALSE(logged[0].message.contains("\"port\""));
    EXPECT_TRUE(logged[0].message.contains(sim.camera(0)->address()));
    EXPECT_EQ(logged[0].error, R"(FormatException: Field "port" must be an integer)");
}

TEST_F(BralixDiscoveryTest, FirstReplyForAnAddressWins) {
    QString second = replyOf(0);
    // Both replies carry the same address and come from it, so only the name tells which was kept:
    // the original, sent in the first datagram.
    second.replace(sim.camera(0)->state().deviceName, "Renamed");
    sim.queueUdpReply({replyOf(0).toUtf8(), second.toUtf8()}, sim.camera(0)->address());
    EXPECT_EQ(found(scan()), QStringList{camera(0)});
}

TEST_F(BralixDiscoveryTest, RepliesNamingAnotherKindOfHostOrPortAreSkipped) {
    // Each object breaks one rule: an octet of 300, a host name, extra characters after the
    // address, ports 0 and 70000, a port that 32 bits would cut from 4294968296 to 1000, a string
    // where a boolean belongs, and a trailing comma. They are logged as parse errors rather than
    // as foreign replies, so these checks come before the one on the sender's address.
    const QStringList bad{
        R"({"ip":"10.0.0.300","device_name":"A","mac":"m","initialized":true,"port":8080})",
        R"({"ip":"evil.example.com","device_name":"B","mac":"m","initialized":true,"port":8080})",
        R"({"ip":"127.0.0.9/x?","device_name":"C","mac":"m","initialized":true,"port":8080})",
        R"({"ip":"127.0.0.7","device_name":"D","mac":"m","initialized":true,"port":0})",
        R"({"ip":"127.0.0.7","device_name":"E","mac":"m","initialized":true,"port":70000})",
        R"({"ip":"127.0.0.7","device_name":"F","mac":"m","initialized":true,"port":4294968296})",
        R"({"ip":"127.0.0.7","device_name":"G","mac":"m","initialized":"yes","port":80})",
        R"({"ip":"127.0.0.7","device_name":"H","mac":"m","initialized":true,"port":80,})",
        R"(["not","an","object"])",
    };
    // The eight bad objects and the good one make nine, which would exceed the default of 8 and
    // lose the last, valid one.
    settings.maxObjectsPerDatagram = 16;
    sim.queueUdpReply({bad.join("").toUtf8() + replyOf(2).toUtf8()}, sim.camera(2)->address());
    EXPECT_EQ(found(scan()), (QStringList{camera(2)}));
    const auto logged = errors();
    // The list holds no braces at depth 0, so it is not an object text at all.
    ASSERT_EQ(logged.size(), size_t(bad.size() - 1));
    for (size_t i = 0; i < logged.size(); ++i) {
        EXPECT_EQ(logged[i].message, "Failed to parse device JSON: " + bad[int(i)]);
    }
}

TEST_F(BralixDiscoveryTest, SilenceEndsWithAnEmptyListAfterTheWindowAndNoLog) {
    sim.queueUdpReply({});
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(scan().empty());
    // Allows for timers that fire a little early: the scan must last at least 720 of its 800 ms.
    // No upper bound is set, since a busy machine may take longer.
    EXPECT_GE(clock.elapsed(), kWindowMs * 9 / 10);
    EXPECT_TRUE(log.entries().empty());
    EXPECT_EQ(sim.udpProbes().size(), 1);
}

TEST_F(BralixDiscoveryTest, TwoScansAtOnceCollectApart) {
    // One queued entry serves one probe, in the order the probes arrive. Each scan must hear just
    // its own camera although both listen at once, which needs a socket per scan; the differing
    // sender ports confirm that.
    sim.queueUdpReply({replyOf(0).toUtf8()}, sim.camera(0)->address());
    sim.queueUdpReply({replyOf(1).toUtf8()}, sim.camera(1)->address());
    BralixRemoteDataSourceImpl source = sourceWith(settings);
    auto first = source.discoverDevices(kWindowMs);
    auto second = source.discoverDevices(kWindowMs);
    EXPECT_EQ(found(await(std::move(first))), QStringList{camera(0)});
    EXPECT_EQ(found(await(std::move(second))), QStringList{camera(1)});
    ASSERT_EQ(sim.udpProbes().size(), 2);
    EXPECT_NE(sim.udpProbes()[0].senderPort, sim.udpProbes()[1].senderPort);
}

TEST_F(BralixDiscoveryTest, EndingTheDiscoveriesAnswersAListeningScanAtOnceWithWhatItHeard) {
    auto source = std::make_shared<BralixRemoteDataSourceImpl>(*client, BralixRequestLimits{}, settings);
    BralixRepositoryImpl repository(*source, 600000);
    repository.endDiscoveries();  // nothing listening: nothing happens
    auto scanning = repository.discoverDevices();
    // Ending the discoveries earlier could catch the scan before its probe was answered, and the
    // list would lack cameras.
    ASSERT_TRUE(waitUntil([&] { return sim.udpProbes().size() == 1; }));
    settle();  // the responder logs a probe once it sent the replies: they wait to be read
    repository.endDiscoveries();
    // The scan's own window is ten minutes: only the end answers it within the wait.
    const QList<BralixEntity> cameras = await(std::move(scanning), 30000);
    EXPECT_EQ(cameras.size(), 3);
}

TEST_F(BralixDiscoveryTest, AFailedSendIsLoggedAndTheNextTargetStillGetsTheProbe) {
    // The bad target comes first, so finding the cameras shows that its failure did not stop the
    // sending.
    settings.targets = QStringList{"not-an-address", "127.0.0.1"};
    EXPECT_EQ(scan().size(), 3u);
    const auto logged = errors();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].message, "Failed to send broadcast");
    EXPECT_EQ(logged[0].value("address"), QVariant("not-an-address"));
}

TEST_F(BralixDiscoveryTest, NoTargetsSendNothing) {
    BralixRemoteDataSourceImpl source(*client);  // the test main's empty target list
    EXPECT_TRUE(await(source.discoverDevices(100)).empty());
    settle();
    EXPECT_TRUE(sim.udpProbes().isEmpty());
}

TEST_F(BralixDiscoveryTest, RepositoryListsEntitiesAndWrapsAFailureBeforeListening) {
    auto source = std::make_shared<BralixRemoteDataSourceImpl>(*client, BralixRequestLimits{}, settings);
    BralixRepositoryImpl repository(*source, kWindowMs);
    const QList<BralixEntity> cameras = await(repository.discoverDevices());
    ASSERT_EQ(cameras.size(), 3);
    EXPECT_EQ(typeid(cameras[0]), typeid(BralixEntity));
    EXPECT_EQ(cameras[1].displayName(),
              sim.camera(1)->state().deviceName + " (" + sim.camera(1)->address() + ")");

    // With no descriptor left the socket cannot be made: the scan fails before it listens.
    // The undefined-behaviour checker needs a descriptor to vet a virtual call it has not met
    // yet, so the texts the failure logs are formed once while descriptors remain.
    (void)errorText(std::make_exception_ptr(BralixDiscoveryException(
        QStringLiteral("warm"), std::make_exception_ptr(PlainException(QStringLiteral("warm"))))));
    (void)BralixDiscoveryException(QStringLiteral("warm"),
                                   std::make_exception_ptr(PlainException(QStringLiteral("warm"))))
        .causeText();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one back to its old value. Descriptors already open keep working; new ones are refused.
    rlimit none = saved;
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    // Both scans have to try for a socket while the limit is zero, so they are started here and
    // awaited once the limit is back. This relies on a task running at once up to its first wait,
    // as QCoro tasks do.
    auto direct = source->discoverDevices(kWindowMs);
    auto wrapped = repository.discoverDevices();
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);

    const auto raw = failureOf([&] { await(std::move(direct)); });
    ASSERT_TRUE(as<PlainException>(raw));
    const auto failure = failureOf([&] { await(std::move(wrapped)); });
    const auto e = as<BralixDiscoveryException>(failure);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->message(), "Failed to discover Bralix devices");
    EXPECT_EQ(e->causeText(), errorText(raw));
    // One line for each scan, direct and wrapped. The repository adds its own line for the wrapped
    // one and passes the source's failure on as the cause.
    EXPECT_EQ(log.withMessage("Bralix discovery failed").size(), 2u);
    const auto repoLog = log.withTag("BralixRepository");
    ASSERT_EQ(repoLog.size(), 1u);
    EXPECT_EQ(repoLog[0].message, "Failed to discover Bralix devices");
    // The single probe is that of the first scan; the two that failed sent nothing.
    EXPECT_EQ(sim.udpProbes().size(), 1);
}

}  // namespace
}  // namespace zv::test

namespace zv::test {
namespace {

// Through the repository, each camera is told as it answers: long before a 10-minute window ends.
TEST_F(BralixDiscoveryTest, EachCameraIsToldAsSoonAsItAnswers) {
    BralixRemoteDataSourceImpl source(*client, BralixRequestLimits{}, settings);
    BralixRepositoryImpl repository(source, 600000);
    QStringList heard;
    auto scanning = repository.discoverDevices([&](const BralixEntity& camera) { heard << camera.ip(); });
    ASSERT_TRUE(waitUntil([&] { return heard.size() == 3; }, 5000));
    EXPECT_EQ(heard,
              (QStringList{sim.camera(0)->address(), sim.camera(1)->address(), sim.camera(2)->address()}));
    // The callback writes to a local, so the scan must be ended and awaited before the test
    // returns. The final list still holds all three cameras, though each was already told.
    repository.endDiscoveries();
    EXPECT_EQ(await(std::move(scanning), 5000).size(), 3);
}

}  // namespace
}  // namespace zv::test
