#include "embedder/plugin_host.h"

#include <dlfcn.h>
#include <optional>
#include <string>
#include <variant>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "core/async/async.h"
#include "embedder/plugin_api.h"
#include "embedder/texture_registry.h"
#include "embedder/texture_view.h"
#include "support/test_support.h"

using namespace zv;

namespace {

using IntFn = int (*)();

class PluginHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(host.loadPlugin("zvtest_echo", &error)) << error.toStdString();
    }
    int counter(const char* symbol) {
        auto fn = reinterpret_cast<IntFn>(host.resolveSymbol("zvtest_echo", symbol));
        return fn ? fn() : -1;
    }
    EncodableValue call(const QString& method, EncodableValue args = {}) {
        return test::await(host.invokeMethod("echo", method, std::move(args)));
    }

    PluginHost host;
};

// Awaits a call and notes how it ended: "success" or "missing" (any other end fails the test).
QCoro::Task<> noteHowItEnds(QCoro::Task<EncodableValue> call, std::optional<QString>& outcome) {
    try {
        co_await std::move(call);
        outcome = QStringLiteral("success");
    } catch (const PluginCallEndedAtExitException& e) {
        outcome = QStringLiteral("ended at exit: ") + e.toText();
    } catch (const MissingPluginException&) {
        outcome = QStringLiteral("missing");
    }
}

// What the application sees for each kind of plug-in answer.
struct AnswerCase {
    const char* method;
    EncodableValue args;
    std::optional<EncodableValue> success;
    const char* errorCode;  // non-null: expect a ChannelPlatformException
    std::optional<QString> errorMessage;
    std::optional<QString> detailsText;
    bool missing;  // expect a MissingPluginException
};

}  // namespace

TEST_F(PluginHostTest, ApplicationSeesEverySuccessErrorAndNotImplementedAnswer) {
    const EncodableValue nested(EncodableMap{{"id", int64_t{3}}, {"list", EncodableList{1, "two", 3.0}}});
    const std::vector<AnswerCase> cases = {
        {"echo", nested, nested, nullptr, {}, {}, false},
        {"echo", EncodableValue(), EncodableValue(), nullptr, {}, {}, false},
        {"later", EncodableValue(), EncodableValue("from a thread"), nullptr, {}, {}, false},
        {"fail", EncodableValue(), std::nullopt, "BAD_THING", QString("it failed"),
         QString("{where: here, n: 7}"), false},
        {"failWithoutMessage", EncodableValue(), std::nullopt, "NO_MESSAGE", std::nullopt, std::nullopt,
         false},
        {"nonsense", EncodableValue(), std::nullopt, nullptr, {}, {}, true},
        {"Echo", EncodableValue(), std::nullopt, nullptr, {}, {}, true},
        {"drop", EncodableValue(), std::nullopt, nullptr, {}, {}, true},
        {"throw", EncodableValue(), std::nullopt, nullptr, {}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        try {
            EncodableValue v = call(c.method, c.args);
            ASSERT_TRUE(c.success.has_value()) << "unexpected success " << debugString(v);
            EXPECT_EQ(v, *c.success) << debugString(v);
            EXPECT_EQ(v.index(), c.success->index());
        } catch (const ChannelPlatformException& e) {
            ASSERT_NE(c.errorCode, nullptr) << errorText(e).toStdString();
            EXPECT_EQ(e.code(), QString(c.errorCode));
            EXPECT_EQ(e.rawMessage(), c.errorMessage);
            EXPECT_EQ(e.details(), c.detailsText);
        } catch (const MissingPluginException& e) {
            EXPECT_TRUE(c.missing) << errorText(e).toStdString();
            EXPECT_EQ(errorText(e),
                      QString("MissingPluginException(No implementation found for method %1 on channel echo)")
                          .arg(c.method));
        }
    }
    EXPECT_EQ(errorText(ChannelPlatformException("BAD_THING", QString("it failed"), EncodableValue(7))),
              "PlatformException(BAD_THING, it failed, 7, null)");
}

TEST_F(PluginHostTest, LoadsByBareNameOnceAndRefusesOthers) {
    int before = counter("zvtest_echo_registrations");
    ASSERT_GE(before, 1);
    EXPECT_TRUE(host.loadPlugin("zvtest_echo"));  // already loaded: no second registration
    EXPECT_EQ(counter("zvtest_echo_registrations"), before);
    EXPECT_EQ(host.loadedPlugins(), QStringList{"zvtest_echo"});

    QString error;
    EXPECT_FALSE(host.loadPlugin("no_such_thing", &error));
    EXPECT_TRUE(error.contains("libno_such_thing_plugin.so")) << error.toStdString();
    EXPECT_FALSE(host.loadPlugin("../zvtest_echo", &error));
    EXPECT_FALSE(host.loadPlugin("/tmp/x", &error));
    EXPECT_EQ(host.resolveSymbol("zvtest_echo", "no_such_symbol"), nullptr);
    EXPECT_EQ(host.resolveSymbol("not_loaded", "zvtest_echo_registrations"), nullptr);
}

// A plug-in built for a newer interface, for one older than its pixel buffers' byte order, or with a
// shorter interface record than the host's, is refused by name before its registration function runs.
TEST_F(PluginHostTest, RefusesPluginsBuiltForAnotherInterface) {
    struct Case {
        const char* name;
        const char* library;
        QString reason;
    };
    const Case cases[] = {
        {"zvtest_newer", "libzvtest_newer_plugin.so",
         QStringLiteral("was built for plug-in interface version %1; this host has version %2")
             .arg(ZV_PLUGIN_API_VERSION + 1)
             .arg(ZV_PLUGIN_API_VERSION)},
        {"zvtest_older", "libzvtest_older_plugin.so",
         QStringLiteral("was built for plug-in interface version 1; this host needs version %1")
             .arg(ZV_PLUGIN_API_VERSION)},
        {"zvtest_short", "libzvtest_short_plugin.so",
         QStringLiteral("has a plug-in interface record of %1 bytes; this host needs %2")
             .arg(sizeof(ZvPluginAbi) - 1)
             .arg(sizeof(ZvPluginAbi))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(host.loadPlugin(c.name, &error));
        EXPECT_EQ(error, QString::fromLatin1(c.library) + QLatin1Char(' ') + c.reason);
        EXPECT_FALSE(host.isLoaded(c.name));
        EXPECT_FALSE(host.loadedPlugins().contains(c.name));

        // The library stays mapped (libraries are never closed) but was never registered.
        void* library = dlopen(c.library, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(library, nullptr);
        const auto registrations =
            reinterpret_cast<IntFn>(dlsym(library, (std::string(c.name) + "_registrations").c_str()));
        ASSERT_NE(registrations, nullptr);
        EXPECT_EQ(registrations(), 0);
        dlclose(library);  // drops only the reference taken here
    }
    EXPECT_EQ(host.loadedPlugins(), QStringList{"zvtest_echo"});
}

TEST_F(PluginHostTest, ReplyNeverArrivesInsideTheCall) {
    // The plug-in answers synchronously inside its handler; the application still gets the reply
    // only after the event loop ran.
    bool done = false;
    EncodableValue seen;
    auto runner = [&]() -> QCoro::Task<> {
        auto call = host.invokeMethod(QStringLiteral("echo"), QStringLiteral("echo"), EncodableValue("x"));
        seen = co_await std::move(call);
        done = true;
    };
    auto task = runner();
    EXPECT_FALSE(done);
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_EQ(seen, EncodableValue("x"));
}

TEST_F(PluginHostTest, ChannelWithoutHandlerIsMissingPlugin) {
    EXPECT_THROW(test::await(host.invokeMethod("nobody", "anything")), MissingPluginException);
}

TEST_F(PluginHostTest, PluginCallsFromAThreadArriveInOrderOnTheUiThread) {
    QList<int> ticks;
    bool offUiThread = false;
    std::optional<EncodableValue> report;
    host.setMethodCallHandler("echo", [&](MethodCall call) -> QCoro::Task<EncodableValue> {
        if (QThread::currentThread() != qApp->thread()) offUiThread = true;
        if (call.method_name() == "ticksDone") {
            report = call.args();
            co_return EncodableValue();
        }
        int i = std::get<int32_t>(call.args());
        ticks << i;
        if (i == 2) throw PlatformException("NOPE", QString("no"));
        if (i == 3) throw MissingPluginException("tick", "echo");
        if (i == 4) co_await delay(5);  // an answer that takes a trip through the loop
        co_return EncodableValue(i * 10);
    });
    EXPECT_EQ(call("callBack", EncodableMap{{"count", 6}}), EncodableValue(true));
    ASSERT_TRUE(test::waitUntil([&] { return report.has_value(); }));
    EXPECT_FALSE(offUiThread);
    EXPECT_EQ(ticks, (QList<int>{0, 1, 2, 3, 4, 5}));
    // Replies in arrival order: the delayed answer of tick 4 comes after tick 5's.
    EXPECT_EQ(*report, EncodableValue(EncodableList{0, 10, "error NOPE no", "not implemented", 50, 40}))
        << debugString(*report);
}

TEST_F(PluginHostTest, EventStreamsDeliverEventsErrorsAndTheEnd) {
    {
        auto stream = host.receiveEvents("echo/events", EncodableMap{{"count", 3}});
        QList<EncodableValue> events;
        auto collect = [&]() -> QCoro::Task<> {
            while (auto v = co_await stream.next()) events << *v;
        };
        test::await(collect());
        EXPECT_EQ(events, (QList<EncodableValue>{0, 1, 2}));
    }
    {
        QList<EncodableValue> events;
        std::optional<QString> error;
        bool done = false;
        auto sub = host.listenEvents(
            "echo/events", EncodableMap{{"count", 2}, {"fail", true}},
            [&](const EncodableValue& v) { events << v; },
            [&](const PlatformException& e) { error = errorText(e); }, [&] { done = true; });
        ASSERT_TRUE(test::waitUntil([&] { return error.has_value(); }));
        EXPECT_EQ(events, (QList<EncodableValue>{0, 1}));
        EXPECT_EQ(*error, "PlatformException(STREAM_BROKE, the stream broke, 2, null)");
        EXPECT_FALSE(done);
        EXPECT_FALSE(sub->active());
    }
    {
        std::optional<QString> error;
        auto sub = host.listenEvents(
            "echo/events", EncodableValue("not a map"), [](const EncodableValue&) {},
            [&](const PlatformException& e) { error = e.code(); });
        ASSERT_TRUE(test::waitUntil([&] { return error.has_value(); }));
        EXPECT_EQ(*error, "BAD_ARGS");
    }
    {
        std::optional<QString> error;
        auto sub = host.listenEvents(
            "nobody/events", EncodableValue(), [](const EncodableValue&) {},
            [&](const PlatformException& e) { error = e.code(); });
        ASSERT_TRUE(test::waitUntil([&] { return error.has_value(); }));
        EXPECT_EQ(*error, "MissingPluginException");
    }
}

TEST_F(PluginHostTest, CancelledSubscriptionGetsNoMoreEvents) {
    int events = 0;
    auto sub = host.listenEvents("echo/events", EncodableMap{{"count", 50}},
                                 [&](const EncodableValue&) { ++events; });
    sub->cancel();
    EXPECT_FALSE(sub->active());
    test::settle(20);
    EXPECT_EQ(events, 0);
}

TEST_F(PluginHostTest, TextureMarkedFromAThreadIsCoalescedAndDrawn) {
    EncodableValue id = call("createTexture");
    ASSERT_TRUE(id.isInt64()) << debugString(id);  // ids go out as int64
    int64_t textureId = std::get<int64_t>(id);
    EXPECT_TRUE(host.textures().contains(textureId));

    TextureView view(host.textures(), textureId);
    view.resize(40, 20);
    view.show();
    test::settle();
    QSignalSpy frames(&host.textures(), &TextureRegistry::frameAvailable);
    int drawnBefore = view.framesDrawn();

    // 50 marks made on a plug-in thread while the UI thread waits in the handler: one notice.
    EXPECT_EQ(call("markFromThread", EncodableMap{{"count", 50}}), EncodableValue(true));
    test::settle();
    ASSERT_EQ(frames.count(), 1);
    EXPECT_EQ(frames.at(0).at(0).toLongLong(), textureId);

    ASSERT_TRUE(test::waitUntil([&] { return view.framesDrawn() > drawnBefore; }));
    const QImage& img = view.lastFrame();
    ASSERT_EQ(img.size(), QSize(2, 2));
    EXPECT_EQ(img.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(1, 0), QColor(0, 255, 0));
    EXPECT_EQ(img.pixelColor(0, 1), QColor(0, 0, 255));
    // Aspect-fit: the 2x2 frame fills a 20x20 square in the middle of 40x20.
    QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 10), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(12, 2), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(27, 2), QColor(0, 255, 0));

    EXPECT_EQ(call("unregisterTexture"), EncodableValue("released"));
    EXPECT_FALSE(host.textures().contains(textureId));
    int copies = counter("zvtest_echo_copies");
    EXPECT_TRUE(host.textures().sharedFrame(textureId).isNull());
    EXPECT_EQ(counter("zvtest_echo_copies"), copies);  // no copy after unregistration
}

TEST_F(PluginHostTest, ShutdownDestroysPluginsAndStopsDelivery) {
    int destroyed = counter("zvtest_echo_destroyed");
    std::optional<QString> outcome;
    auto task = noteHowItEnds(host.invokeMethod(QStringLiteral("echo"), QStringLiteral("drop")), outcome);
    host.shutdown();
    EXPECT_EQ(counter("zvtest_echo_destroyed"), destroyed + 1);
    host.shutdown();  // idempotent
    EXPECT_EQ(counter("zvtest_echo_destroyed"), destroyed + 1);
    ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, "missing");
    EXPECT_THROW(call("echo", EncodableValue(1)), MissingPluginException);
    EXPECT_FALSE(host.loadPlugin("zvtest_echo"));
}

// The end of the run: the loop no longer runs, so a call the plug-in never answers would leave its
// caller suspended for ever. Answers on their way arrive first (the loop turns for them, within its
// limit); the calls still waiting then end as left unanswered by the program's end, their callers
// resumed through posted events alone; the plug-ins stay loaded and untouched, and a call made
// afterwards still reaches its plug-in.
TEST_F(PluginHostTest, AnswersOnTheirWayArriveAndCallsStillWaitingEndAsLeftAtExit) {
    const int destroyed = counter("zvtest_echo_destroyed");
    // An answer the plug-in's thread sends a moment later: no posted event carries it yet. The wait
    // ends with it, long before its limit.
    std::optional<QString> onItsWay;
    auto later = noteHowItEnds(
        host.invokeMethod(QStringLiteral("echo"), QStringLiteral("answerAfter"), EncodableValue(300)),
        onItsWay);
    EXPECT_TRUE(host.awaitPendingReplies(test::scaledMs(20000)));
    EXPECT_EQ(onItsWay, QStringLiteral("success"));

    std::optional<QString> held;
    auto waiting = noteHowItEnds(host.invokeMethod(QStringLiteral("echo"), QStringLiteral("hold")), held);
    std::optional<QString> answered;
    auto done = noteHowItEnds(host.invokeMethod(QStringLiteral("echo"), QStringLiteral("echo")), answered);
    // The echo's answer is in before the short wait, which then has only the held call to wait for,
    // however late a busy machine turns the loop.
    ASSERT_TRUE(test::waitUntil([&] { return answered.has_value(); }));
    EXPECT_EQ(answered, QStringLiteral("success"));
    EXPECT_FALSE(host.awaitPendingReplies(50)) << "the held call never gets its answer";
    EXPECT_FALSE(held.has_value());
    EXPECT_TRUE(host.hasPendingReplies());
    EXPECT_EQ(host.endPendingReplies(), 1);
    EXPECT_FALSE(host.hasPendingReplies());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(held, QStringLiteral("ended at exit: The program ended before channel echo answered hold"));
    EXPECT_EQ(answered, QStringLiteral("success"));
    EXPECT_EQ(host.endPendingReplies(), 0);
    EXPECT_TRUE(host.awaitPendingReplies(0));

    EXPECT_EQ(call("echo", EncodableValue(1)), EncodableValue(1));
    EXPECT_FALSE(host.isShutDown());
    EXPECT_EQ(counter("zvtest_echo_destroyed"), destroyed);
}

TEST(PluginHostLifetime, DestroyingTheHostDestroysItsPlugins) {
    auto host = std::make_unique<PluginHost>();
    ASSERT_TRUE(host->loadPlugin("zvtest_echo"));
    auto destroyed = reinterpret_cast<IntFn>(host->resolveSymbol("zvtest_echo", "zvtest_echo_destroyed"));
    ASSERT_NE(destroyed, nullptr);
    int before = destroyed();
    EXPECT_EQ(test::await(host->invokeMethod("echo", "echo", EncodableValue(1))), EncodableValue(1));
    host.reset();
    EXPECT_EQ(destroyed(), before + 1);
}

TEST(ChannelTextForm, MatchesTheApplicationTextForms) {
    EXPECT_EQ(channelTextForm(EncodableValue()), "null");
    EXPECT_EQ(channelTextForm(EncodableValue(2.0)), "2.0");
    EXPECT_EQ(channelTextForm(EncodableValue(int64_t{12})), "12");
    EXPECT_EQ(channelTextForm(EncodableValue(EncodableMap{{"a", EncodableList{true, "x"}}})),
              "{a: [true, x]}");
    EXPECT_EQ(channelTextForm(EncodableValue(std::vector<double>{0.5, 1})), "[0.5, 1.0]");
}
