// Per-slot frame rates (thinning on a clock of the test's own, the display against a target) and
// per-slot software-rendered frames.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "features/simulation/grid/presentation/providers/simulation_slot_fps_notifier.h"
#include "features/simulation/grid/presentation/providers/simulation_software_rendering_frames_notifier.h"

namespace zv {
namespace {

// Every map the notifier published, in order.
struct FpsPublished {
    // The listener captures this, so a recorder has to stay at one address for as long as the
    // notifier can call it; its QObject member already rules out copying.
    explicit FpsPublished(SimulationSlotFpsNotifier& n) {
        n.listen(&context,
                 [this](const SimulationSlotFpsMap&, const SimulationSlotFpsMap& next) { maps << next; });
    }
    QObject context;
    QList<SimulationSlotFpsMap> maps;
};

// Replays each row on a clock moved by hand and compares the whole list of published maps, so a
// publish too many fails as surely as one that is missing.
TEST(SimulationFpsTest, ThinningTable) {
    struct Step {
        qint64 atMs;  // clock time of the report
        int slot;
        double fps;  // NaN stands for a clear of the slot
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        // Whole maps, not differences: once slot 1 reports 15.0, the expected map still carries
        // slot 0's 30.0 beside it.
        QList<SimulationSlotFpsMap> published;
    };
    const double clear = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The second runs from the last published rate and its end is inclusive: after a report at 0,
    // one at 999 is dropped and one at 1000 passes. A rate of zero or below skips the wait, and so
    // does the first rise after it, at 200 in the third row. A negative rate is published as it
    // came, -1.0, not turned into 0.
    const Case cases[] = {
        {"within a second only the first", {{0, 0, 30.0}, {500, 0, 29.5}}, {{{0, 30.0}}}},
        {"a second later the next",
         {{0, 0, 30.0}, {999, 0, 29.5}, {1000, 0, 29.0}},
         {{{0, 30.0}}, {{0, 29.0}}}},
        {"zero at once, the rise too",
         {{0, 0, 30.0}, {100, 0, 0.0}, {200, 0, 25.0}},
         {{{0, 30.0}}, {{0, 0.0}}, {{0, 25.0}}}},
        {"zero twice publishes once", {{0, 0, 0.0}, {10, 0, 0.0}}, {{{0, 0.0}}}},
        {"negative counts as zero", {{0, 0, 30.0}, {10, 0, -1.0}}, {{{0, 30.0}}, {{0, -1.0}}}},
        {"slots are thinned apart",
         {{0, 0, 30.0}, {10, 1, 15.0}, {20, 0, 31.0}},
         {{{0, 30.0}}, {{0, 30.0}, {1, 15.0}}}},
        {"clear of an empty slot, then at once",
         {{0, 0, 30.0}, {10, 1, clear}, {20, 0, clear}, {30, 0, 29.0}},
         {{{0, 30.0}}, {}, {{0, 29.0}}}},
        {"not finite is dropped", {{0, 0, inf}, {10, 0, -inf}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ManualClock clock;
        // Clock, notifier and recorder are new for each row, so no thinning state leaks from one
        // row into the next.
        SimulationSlotFpsNotifier fps(clock);
        FpsPublished published(fps);
        qint64 now = 0;
        for (const Step& s : c.steps) {
            // Steps carry absolute times while the clock takes a difference, so the steps of a row
            // must be in ascending order.
            clock.advance(s.atMs - now);
            now = s.atMs;
            // NaN is unequal even to itself, so only isnan can recognise the marker. It also means
            // that no row can pass NaN to setFps, which is why that input is checked on its own
            // after the loop.
            if (std::isnan(s.fps)) {
                fps.clearSlot(s.slot);
            } else {
                fps.setFps(s.slot, s.fps);
            }
        }
        EXPECT_EQ(published.maps, c.published);
    }

    ManualClock clock;
    SimulationSlotFpsNotifier fps(clock);
    fps.setFps(0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(fps.state().isEmpty()) << "a rate that is not a number never reads \"nan FPS\"";
}

TEST(SimulationFpsTest, DisplayTable) {
    struct Case {
        double fps;
        std::optional<int> target;
        const char* look;
    };
    // With a target of 30 the limits are 15 (50%) and 22.5 (75%), and a rate exactly on a limit
    // gets the better look. No target, a target of 0 and a rate of 0 all stay normal, so a slot
    // without pictures is not warned about.
    const Case cases[] = {
        {14.9, 30, "red"},
        {15.0, 30, "amber"},
        {22.4, 30, "amber"},
        {22.5, 30, "normal"},
        {30.0, std::nullopt, "normal"},
        {1.0, 0, "normal"},
        {0.0, 30, "normal"},
        {60.0, 30, "normal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fps << " of " << c.target.value_or(-1));
        const auto d = SimulationSlotFpsDisplayConfig::forRate(c.fps, c.target);
        EXPECT_EQ(d.fps, c.fps);
        const QString look = c.look;
        if (look == "red") {
            EXPECT_EQ(d.backgroundColor.rgba(), 0xFFF2DBDBu);
            EXPECT_EQ(d.foregroundColor.rgba(), 0xFFFF0000u);
            EXPECT_TRUE(d.showWarning);
            EXPECT_EQ(d.warningMessage, "Warning: < 50% of target FPS");
        } else if (look == "amber") {
            EXPECT_EQ(d.backgroundColor.rgba(), 0xFFFCF4CCu);
            EXPECT_EQ(d.foregroundColor.rgba(), 0xFFDD8323u);
            EXPECT_TRUE(d.showWarning);
            EXPECT_EQ(d.warningMessage, "Warning: < 75% of target FPS");
        } else {
            EXPECT_EQ(d.backgroundColor.rgba(), 0xFFF0F0F0u);
            EXPECT_EQ(d.foregroundColor.rgba(), 0xFF003A66u);
            EXPECT_FALSE(d.showWarning);
            EXPECT_FALSE(d.warningMessage);
        }
    }
}

TEST(SimulationFpsTest, PerSlotProvidersWakeOnlyTheirSlot) {
    ManualClock clock;
    ProviderContainer c;
    c.overrideWith(simulationSlotFpsProvider, std::make_unique<SimulationSlotFpsNotifier>(clock));
    auto& value2 = c.read(simulationSlotFpsValueProvider, 2);
    EXPECT_EQ(value2.state(), 0.0) << "a slot that never reported";
    auto& display = c.read(simulationSlotFpsDisplayProvider, SimulationSlotFpsDisplayRequest{2, 30});
    // Two requests with equal contents must lead to the same provider object, hence the comparison
    // of addresses.
    EXPECT_EQ(&display, &c.read(simulationSlotFpsDisplayProvider, SimulationSlotFpsDisplayRequest{2, 30}));
    int woken2 = 0;
    int displayChanges = 0;
    QObject context;
    value2.listen(&context, [&](double, double) { ++woken2; });
    display.listen(&context, [&](const auto&, const auto&) { ++displayChanges; });

    // This changes the map that all slots share, but slot 2's value stays 0.0, so its listener
    // must not run.
    c.read(simulationSlotFpsProvider).setFps(5, 30.0);
    EXPECT_EQ(woken2, 0) << "another slot's rate";
    // Slot 2's first report, so it passes without moving the clock; 10 of 30 is under half and
    // brings the warning.
    c.read(simulationSlotFpsProvider).setFps(2, 10.0);
    EXPECT_EQ(woken2, 1);
    EXPECT_EQ(value2.state(), 10.0);
    EXPECT_TRUE(display.state().showWarning);
    EXPECT_EQ(display.state().fps, 10.0);
    // A cleared slot reads 0.0 again, which has the normal look: the display's second change after
    // the warning.
    c.read(simulationSlotFpsProvider).clearSlot(2);
    EXPECT_EQ(value2.state(), 0.0);
    EXPECT_FALSE(display.state().showWarning);
    EXPECT_EQ(displayChanges, 2);
}

// A network camera slot's rate is that of the pictures its player puts on the slot's view.
TEST(SimulationFpsTest, NetworkSlotRateFollowsThePicturesShown) {
    struct Case {
        const char* what;
        std::vector<qint64> intervalsMs;  // between pictures put on the view
        double rate;                      // the slot's rate after the last picture; 0: none yet
    };
    auto repeat = [](std::vector<qint64> head, qint64 value, int times) {
        for (int i = 0; i < times; ++i) head.push_back(value);
        return head;
    };
    // The expected rate is 1000 divided by the steady interval: 40 ms gives 25, 100 ms gives 10.
    // Five intervals of 40 ms are too few for a rate, and the burst of 1, 0 and 2 ms must not
    // inflate the one that follows.
    const Case cases[] = {
        {"no rate before a window of pictures", repeat({}, 40, 5), 0},
        {"25 pictures a second", repeat({}, 40, 30), 25},
        {"a start that delivers pictures back to back", repeat({1, 0, 2}, 40, 30), 25},
        {"a player that shows 10 a second of a 30 fps camera", repeat({}, 100, 30), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ManualClock clock;
        SimulationSlotFpsNotifier fps(clock);
        FpsPublished published(fps);
        // The first picture only opens the measurement, so n intervals make n + 1 pictures.
        fps.frameShown(6);
        for (qint64 interval : c.intervalsMs) {
            clock.advance(interval);
            fps.frameShown(6);
        }
        // The fallback of -1 tells a missing entry from a rate of 0. In the first row the
        // tolerance is 0 too, so the entry must exist and be exactly 0.
        EXPECT_NEAR(fps.state().value(6, -1), c.rate, c.rate * 0.02);
        for (const auto& map : published.maps) {
            // Checked on every published map, not just the last, so a start-up burst cannot show a
            // high rate even briefly. For 25 the limit is 25.5.
            EXPECT_LE(map.value(6), c.rate * 1.02 + 1e-9) << "no rate above the pictures shown";
            EXPECT_EQ(map.keys(), QList<int>{6}) << "only the slot's own entry";
        }
        // Pictures that stop make the rate 0 at once.
        if (c.rate > 0) {
            fps.framesStopped(6);
            EXPECT_EQ(fps.state().value(6, -1), 0);
        }
        // The slot's view going away (clearSlot) forgets the measurement: a new picture starts over.
        fps.clearSlot(6);
        EXPECT_FALSE(fps.state().contains(6));
        // The same 40 ms as before: a measurement that had survived the clear would carry on here,
        // while a new one has no rate yet and gives 0.
        clock.advance(40);
        fps.frameShown(6);
        EXPECT_EQ(fps.state().value(6, -1), 0);
    }
}

TEST(SimulationFpsTest, SoftwareFramesPerSlotWithoutACopy) {
    ProviderContainer c;
    auto& frames = c.read(simulationSoftwareRenderingFramesProvider);
    auto& slot1 = c.read(simulationSoftwareRenderingFrameProvider, 1);
    EXPECT_EQ(slot1.state(), nullptr);
    int woken1 = 0;
    int publishedAll = 0;
    QObject context;
    slot1.listen(&context, [&](const auto&, const auto&) { ++woken1; });
    frames.listen(&context, [&](const auto&, const auto&) { ++publishedAll; });

    QByteArray bytes(64 * 48 * 2, 'x');
    // Taken before the move, since bytes must not be read afterwards; an equal address later
    // proves that the buffer itself was passed on.
    const char* data = bytes.constData();
    // Height comes before width in this call: 48 rows of 64 pixels, two bytes each.
    frames.setFrame(1, LocalCameraImageFormat::yuy2, std::move(bytes), 48, 64);
    ASSERT_NE(slot1.state(), nullptr);
    EXPECT_EQ(slot1.state()->bytes.constData(), data) << "handed over, not copied";
    EXPECT_EQ(slot1.state()->width, 64);
    EXPECT_EQ(slot1.state()->height, 48);
    EXPECT_EQ(slot1.state()->format, LocalCameraImageFormat::yuy2);

    frames.setFrame(3, LocalCameraImageFormat::rgba, QByteArray(4, 'y'), 1, 1);
    EXPECT_EQ(woken1, 1) << "another slot's frame";
    // Held by copy, so it still names the old entry after the next setFrame replaces it.
    const auto first = slot1.state();
    frames.setFrame(1, LocalCameraImageFormat::yuy2, QByteArray(first->bytes), 48, 64);
    EXPECT_EQ(woken1, 2) << "every frame is a new entry, even with equal bytes";
    EXPECT_NE(slot1.state(), first);
    EXPECT_EQ(publishedAll, 3);

    frames.clearSlot(5);
    EXPECT_EQ(publishedAll, 3) << "a slot without a frame publishes nothing";
    // Only slot 1's entry goes; slot 3's frame must still be there at the end.
    frames.clearSlot(1);
    EXPECT_EQ(slot1.state(), nullptr);
    EXPECT_EQ(woken1, 3);
    EXPECT_EQ(frames.state().keys(), QList<int>{3});
}

}  // namespace
}  // namespace zv
