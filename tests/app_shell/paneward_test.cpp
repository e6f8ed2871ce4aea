/*
 * Checks how window events and answers are decoded, then drives the method channel against a
 * loaded plug-in and a real widget. The first cases pass maps and encoded values straight to
 * static functions and need no host. The fixture cases send commands through the host and read
 * their effect back from the widget. Events come the other way, from the plug-in to the stream's
 * signals, so those cases let the event loop run before they look at what arrived.
 */
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "core/errors/app_errors.h"
#include "paneward/paneward_method_channel.h"
#include "paneward/window_event.h"
#include "support/test_support.h"

namespace zv {
namespace {

// One input map and the fields expected from it. An empty optional means the event must leave that
// field unset, which differs from zero or false.
struct FromMapCase {
    const char* name;
    QVariantMap map;
    WindowEventType type;
    std::optional<QSizeF> size;
    std::optional<QPointF> position;
    std::optional<bool> focused;
};

class WindowEventFromMapTest : public ::testing::TestWithParam<FromMapCase> {};

TEST_P(WindowEventFromMapTest, ReadsTheEventMap) {
    const auto& c = GetParam();
    const WindowEvent e = WindowEvent::fromMap(c.map);
    EXPECT_EQ(e.type, c.type);
    EXPECT_EQ(e.size, c.size);
    EXPECT_EQ(e.position, c.position);
    EXPECT_EQ(e.isFocused, c.focused);
}

// The rows pin the lenient side of the reader. A type text that is unknown or absent reads as
// resized, and a pair with one half missing gives no value, so width 800 without a height leaves
// the size empty. Integers, 64-bit ones included, end up as doubles.
INSTANTIATE_TEST_SUITE_P(
    Events, WindowEventFromMapTest,
    ::testing::Values(
        FromMapCase{"maximized", {{"type", "maximized"}}, WindowEventType::maximized, {}, {}, {}},
        FromMapCase{"unknown type, half a size",
                    {{"type", "closed"}, {"width", 800}},
                    WindowEventType::resized,
                    {},
                    {},
                    {}},
        FromMapCase{"no type", {{"x", 1.5}, {"y", 2}}, WindowEventType::resized, {}, QPointF(1.5, 2), {}},
        FromMapCase{"integer size",
                    {{"type", "resized"}, {"width", 1188}, {"height", 720}},
                    WindowEventType::resized,
                    QSizeF(1188.0, 720.0),
                    {},
                    {}},
        FromMapCase{"64-bit numbers",
                    {{"type", "moved"}, {"x", qlonglong(5)}, {"y", qlonglong(6)}},
                    WindowEventType::moved,
                    {},
                    QPointF(5, 6),
                    {}},
        FromMapCase{"focus",
                    {{"type", "focusChanged"}, {"isFocused", false}},
                    WindowEventType::focusChanged,
                    {},
                    {},
                    false}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores here, so "64-bit numbers" becomes
        // "64_bit_numbers". Names must stay distinct after this replacement.
        std::string s = info.param.name;
        for (auto& ch : s)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return s;
    });

TEST(WindowEventTest, EventsThatDoNotFitAreFormatErrors) {
    // A value that is present but of the wrong kind throws, where a missing one is tolerated.
    // Nothing is converted: the text "800" is no width, true is no x, and 1 is no focus flag.
    const std::vector<QVariantMap> bad = {
        {{"type", 3}},
        {{"type", "resized"}, {"width", "800"}, {"height", 600}},
        {{"type", "moved"}, {"x", true}, {"y", 1}},
        {{"type", "focusChanged"}, {"isFocused", 1}},
    };
    for (const auto& m : bad) EXPECT_THROW(WindowEvent::fromMap(m), FormatException);
}

TEST(WindowEventTest, TextForm) {
    WindowEvent e{WindowEventType::resized, QSizeF(1188, 720), std::nullopt, true};
    // Whole numbers keep their ".0" and an unset optional prints as null.
    EXPECT_EQ(e.toString(),
              "WindowEvent(type: WindowEventType.resized, size: Size(1188.0, 720.0), position: null, "
              "isFocused: true)");
}

TEST(PanewardAnswerTest, PositionAndSizeAnswers) {
    using M = MethodChannelPaneward;
    // Here a missing half counts as zero, so width 1000 alone reads as 1000 by 0. The event map
    // treats the same gap differently and drops the whole size.
    const auto half =
        M::readPair(EncodableValue(EncodableMap{{EncodableValue("width"), EncodableValue(int32_t(1000))}}),
                    "width", "height");
    ASSERT_TRUE(half.has_value());
    EXPECT_EQ(half->first, 1000.0);
    EXPECT_EQ(half->second, 0.0);
    // An answer that is no map (a list, a text or a null value) gives no pair and does not throw.
    // Only a wrong value inside a map is a format error.
    EXPECT_FALSE(
        M::readPair(EncodableValue(EncodableList{EncodableValue(1.0)}), "width", "height").has_value());
    EXPECT_FALSE(M::readPair(EncodableValue("1000x720"), "width", "height").has_value());
    EXPECT_FALSE(M::readPair(EncodableValue(), "x", "y").has_value());
    EXPECT_THROW(
        M::readPair(EncodableValue(EncodableMap{{EncodableValue("x"), EncodableValue("left")}}), "x", "y"),
        FormatException);
}

// The bridge against the stand-in plug-in, loaded through the real host, acting on a real window.
struct PanewardHostFixture : ::testing::Test {
    // Members are destroyed in reverse order, so the host goes last, after the widget and the
    // channel object.
    PluginHost host;
    std::unique_ptr<MethodChannelPaneward> paneward;
    std::unique_ptr<QWidget> window;

    void SetUp() override {
        QString error;
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown, which
        // copes with a channel that was never created.
        ASSERT_TRUE(host.loadPlugin("paneward", &error)) << error.toStdString();
        paneward = std::make_unique<MethodChannelPaneward>(host);
        window = std::make_unique<QWidget>();
        window->resize(1300, 800);
        window->show();
        test::settle();
    }
    void TearDown() override {
        // The channel object was built on the host, so it is released before the host shuts down.
        paneward.reset();
        host.shutdown();
    }
    // Has the plug-in emit any value as an event, well formed or not. The value travels under the
    // key "event", and std::get throws if the plug-in answers with something other than a bool.
    bool sendRaw(EncodableValue event) {
        EncodableMap args{{EncodableValue("event"), std::move(event)}};
        auto call = host.invokeMethod("paneward", "standInSendEvent", EncodableValue(std::move(args)));
        return std::get<bool>(test::await(std::move(call)).variant());
    }
};

TEST_F(PanewardHostFixture, CommandsAndQueriesActOnTheWindow) {
    EXPECT_EQ(test::await(paneward->getWindowSize()), QSizeF(1300, 800));
    EXPECT_TRUE(test::await(paneward->setWindowSize(1400, 900)));
    // The answer does not prove that the widget has already handled its new geometry, so the size
    // is polled.
    ASSERT_TRUE(test::waitUntil([&] { return window->size() == QSize(1400, 900); }));
    EXPECT_TRUE(test::await(paneward->setWindowTitle("ZantriViewer")));
    EXPECT_EQ(window->windowHandle()->title(), "ZantriViewer");
    EXPECT_FALSE(test::await(paneward->isWindowMaximized()));
    EXPECT_TRUE(test::await(paneward->getWindowPosition()).has_value());
}

TEST_F(PanewardHostFixture, BadEventsAreErrorsAndLaterEventsStillArrive) {
    auto& stream = paneward->windowEvents();
    EXPECT_EQ(&stream, &paneward->windowEvents());  // one stream for every caller
    std::vector<WindowEvent> events;
    std::vector<QString> errors;
    QObject::connect(&stream, &WindowEventStream::event, &stream,
                     [&](const WindowEvent& e) { events.push_back(e); });
    QObject::connect(&stream, &WindowEventStream::error, &stream,
                     [&](const QString& e) { errors.push_back(e); });
    test::settle();

    // An integer type and a bare text fail in different ways; the good event goes last to show
    // that neither failure ends the stream.
    ASSERT_TRUE(sendRaw(EncodableValue(EncodableMap{{EncodableValue("type"), EncodableValue(int32_t(7))}})));
    ASSERT_TRUE(sendRaw(EncodableValue("not a map")));
    ASSERT_TRUE(sendRaw(EncodableValue(EncodableMap{{EncodableValue("type"), EncodableValue("maximized")}})));
    ASSERT_TRUE(test::waitUntil([&] { return !events.empty(); }));
    // Counted only after the last event is in, when both errors must have been delivered. The
    // first stored event being maximized shows that the bad ones produced no event.
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_TRUE(errors[0].startsWith("FormatException: "));
    EXPECT_EQ(events[0].type, WindowEventType::maximized);

    // Real window changes come through as events too.
    window->resize(1500, 950);
    ASSERT_TRUE(test::waitUntil([&] {
        // One resize may bring several events, so a single one with the final size is enough.
        return std::any_of(events.begin(), events.end(),
                           [](const WindowEvent& e) { return e.size == QSizeF(1500, 950); });
    }));
}

TEST_F(PanewardHostFixture, UnknownMethodsAndBadArgumentsFail) {
    // The failure surfaces when the task is awaited, so the call itself is started outside the
    // expectation. An unknown method and a refused argument must give different exception types.
    auto missing = host.invokeMethod("paneward", "closeWindow");
    EXPECT_THROW(test::await(std::move(missing)), MissingPluginException);
    EncodableMap args{{EncodableValue("width"), EncodableValue(int32_t(0))},
                      {EncodableValue("height"), EncodableValue(int32_t(5))}};
    auto bad = host.invokeMethod("paneward", "setWindowSize", EncodableValue(std::move(args)));
    EXPECT_THROW(test::await(std::move(bad)), PlatformException);
}

}  // namespace
}  // namespace zv
