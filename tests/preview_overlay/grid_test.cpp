/*
 * Checks the preview grid from its stored settings to the lines on the picture. The notifier tests
 * put a preference store under an overlay fixture, let the postponed load run with settle(), then
 * change the grid or the stream and compare state, store, events and log. The widget tests check
 * that the buttons and the selector follow the same provider and change it when clicked. The
 * painter tests need none of this and compare line coordinates for given picture sizes. Nearly
 * every provider test has to settle first, because the stored values arrive only through the event
 * loop.
 */
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include "features/preview_overlay/presentation/providers/grid_notifier.h"
#include "features/preview_overlay/presentation/widgets/grid_overlay.h"
#include "features/preview_overlay/presentation/widgets/grid_toggle_button.h"
#include "features/preview_overlay/presentation/widgets/grid_type_selector.h"
#include "features/preview_overlay/presentation/widgets/imu_toggle_button.h"
#include "features/preview_overlay/presentation/widgets/zoom_toggle_button.h"
#include "overlay_test_support.h"
#include "presentation/widgets/buttons/interactive_button.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"
#include "support/log_capture.h"

namespace zv::test {
namespace {

const QString kEnabledKey = QString::fromLatin1(GridNotifier::kEnabledKey);
const QString kTypeKey = QString::fromLatin1(GridNotifier::kTypeKey);

// An empty optional leaves its key out of the store, which is different from storing false or
// "off".
std::shared_ptr<CountingPreferenceStore> storeWith(std::optional<bool> enabled, std::optional<QString> type) {
    auto store = std::make_shared<CountingPreferenceStore>();
    if (enabled) store->setBool(kEnabledKey, *enabled);
    if (type) store->setString(kTypeKey, *type);
    // Filling the store counts as writing, so the counter starts again at 0 for the test itself.
    store->writes = 0;
    return store;
}

TEST(GridPreferences, LoadReadsStoredValuesExactlyAndFallsBackToOff) {
    struct Row {
        const char* name;
        std::optional<bool> enabled;
        std::optional<QString> type;
        GridState expected;
    };
    // The two values load independently: a type name that is not matched exactly becomes off, but
    // the stored enabled flag is kept. So "RuleOfThirds" gives an enabled grid of type off.
    const std::vector<Row> rows{
        {"nothing stored", std::nullopt, std::nullopt, {false, GridType::off}},
        {"stored values", true, QStringLiteral("goldenRatio"), {true, GridType::goldenRatio}},
        {"letter case differs", true, QStringLiteral("RuleOfThirds"), {true, GridType::off}},
        {"unknown name", false, QStringLiteral("diagonal"), {false, GridType::off}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LogCapture log;
        OverlayFixture f(storeWith(row.enabled, row.type));
        OverlayEventLog events;
        // The first read of the provider creates the notifier and with it the pending load.
        auto& grid = f.container.read(gridProvider);
        // The load waits for the event loop.
        EXPECT_EQ(grid.state(), (GridState{false, GridType::off}));
        settle();
        EXPECT_EQ(grid.state(), row.expected);
        EXPECT_TRUE(events.events.empty()) << "a load announces nothing";
        // The log names the stored text, not the parsed type.
        const QString stored = row.type.value_or(QStringLiteral("off"));
        EXPECT_EQ(
            log.withMessage(QStringLiteral("Grid preferences loaded: enabled=") +
                            (row.expected.isEnabled ? QStringLiteral("true") : QStringLiteral("false")) +
                            QStringLiteral(", type=") + stored)
                .size(),
            1u);
    }
}

TEST(GridPreferences, ChangesAreStoredAndAnnouncedOnceAndRepeatsDoNothing) {
    auto store = storeWith(std::nullopt, std::nullopt);
    OverlayFixture f(store);
    auto& grid = f.container.read(gridProvider);
    // Lets the load finish before anything is changed, so the changes start from the loaded state.
    settle();
    OverlayEventLog events;

    grid.setEnabled(true);
    grid.selectGridType(GridType::crosshairs);
    settle();
    EXPECT_EQ(store->getBool(kEnabledKey), true);
    EXPECT_EQ(store->getString(kTypeKey), QStringLiteral("crosshairs"));
    ASSERT_EQ(events.of<PreviewGridEnabledChangedEvent>().size(), 1u);
    EXPECT_TRUE(events.of<PreviewGridEnabledChangedEvent>()[0]->enabled());
    ASSERT_EQ(events.of<PreviewGridTypeChangedEvent>().size(), 1u);
    EXPECT_EQ(events.of<PreviewGridTypeChangedEvent>()[0]->gridType(), GridType::crosshairs);

    // Setting the same values again must add neither a write nor an event: the total stays at two,
    // one for each real change.
    const int writes = store->writes;
    grid.setEnabled(true);
    grid.selectGridType(GridType::crosshairs);
    settle();
    EXPECT_EQ(store->writes, writes);
    EXPECT_EQ(events.events.size(), 2u);
}

TEST(GridPreferences, AFailedSaveKeepsTheStateAndStillAnnounces) {
    auto store = std::make_shared<InMemoryPreferenceStore>();
    // Every save fails, yet the choice stays in memory and listeners still hear of it. The failure
    // shows only in the log, once.
    store->failWrites = true;
    LogCapture log;
    OverlayFixture f(store);
    auto& grid = f.container.read(gridProvider);
    settle();
    OverlayEventLog events;
    grid.selectGridType(GridType::square);
    settle();
    EXPECT_EQ(grid.state().gridType, GridType::square);
    EXPECT_EQ(events.of<PreviewGridTypeChangedEvent>().size(), 1u);
    EXPECT_EQ(log.withPrefix(QStringLiteral("Failed to save grid preferences: ")).size(), 1u);
}

TEST(GridPreferences, StoppingThePreviewSwitchesTheGridOffOnceAndStoresIt) {
    auto store = storeWith(true, QStringLiteral("ruleOfThirds"));
    OverlayFixture f(store);
    auto& grid = f.container.read(gridProvider);
    settle();
    // The stream has to run first, since it is the change from streaming to stopped that switches
    // the grid off.
    f.setStreaming(true);
    settle();
    // Created after the stream has started, so it holds only what stopping causes.
    OverlayEventLog events;
    f.setStreaming(false);
    settle();
    EXPECT_FALSE(grid.state().isEnabled);
    EXPECT_EQ(store->getBool(kEnabledKey), false);
    ASSERT_EQ(events.of<PreviewGridEnabledChangedEvent>().size(), 1u);
    EXPECT_FALSE(events.of<PreviewGridEnabledChangedEvent>()[0]->enabled());
}

TEST(GridPreferences, AnEnabledGridSurvivesARestartWithTheToggleBuiltBeforeAnyStream) {
    auto store = storeWith(std::nullopt, std::nullopt);
    {
        // The store outlives this fixture, so the second one stands for a new start of the
        // program. The first ends while still streaming, which means that no stop has switched the
        // stored grid off.
        OverlayFixture first(store);
        auto& grid = first.container.read(gridProvider);
        settle();
        first.setStreaming(true);
        grid.setEnabled(true);
        grid.selectGridType(GridType::goldenRatio);
        settle();
    }
    OverlayFixture second(store);
    // The toggle is built while nothing streams and before the load has run. That initial state
    // must not be taken for a stopped stream, or the stored grid would be switched off.
    GridToggleButton toggle(second.container);
    settle();
    auto& grid = second.container.read(gridProvider);
    EXPECT_EQ(grid.state(), (GridState{true, GridType::goldenRatio}));
    EXPECT_EQ(store->getBool(kEnabledKey), true);
    // Selection follows the grid and availability follows the stream, so a button can be selected
    // and disabled together.
    EXPECT_TRUE(toggle.button()->isSelectedState());
    EXPECT_FALSE(toggle.button()->isEnabled()) << "no stream yet";
}

TEST(GridToggle, TogglesOnlyWhileStreaming) {
    OverlayFixture f;
    GridToggleButton toggle(f.container);
    auto& grid = f.container.read(gridProvider);
    settle();
    // The button is disabled without a stream, so this click must change nothing.
    toggle.button()->click();
    EXPECT_FALSE(grid.state().isEnabled);

    f.setStreaming(true);
    // There is no settle() in between: the button has to follow the stream at once.
    EXPECT_TRUE(toggle.button()->isEnabled());
    toggle.button()->click();
    EXPECT_TRUE(grid.state().isEnabled);
    EXPECT_EQ(toggle.button()->currentIconName(), QStringLiteral("grid_selected"));
    toggle.button()->click();
    EXPECT_FALSE(grid.state().isEnabled);
}

// Icon-only buttons under the picture name themselves in the kit's hover tooltip.
TEST(GridToggle, IconOnlyButtonsNameThemselvesInAHoverTooltip) {
    OverlayFixture f;
    QWidget window;
    window.resize(400, 200);
    auto* row = new QHBoxLayout(&window);
    auto* grid = new GridToggleButton(f.container);
    auto* zoom = new ZoomToggleButton(f.container);
    auto* imu = new ImuToggleButton(f.container);
    // The list needs a single element type, hence the casts to QWidget*.
    for (QWidget* w : {static_cast<QWidget*>(grid), static_cast<QWidget*>(zoom), static_cast<QWidget*>(imu)})
        row->addWidget(w);
    window.show();
    settle();
    const std::pair<QWidget*, const char*> buttons[] = {
        {grid->button(), "Grid"}, {zoom->button(), "Zoom"}, {imu->button(), "IMU viewer"}};
    for (const auto& [button, name] : buttons) {
        SCOPED_TRACE(name);
        // The tooltip wraps the button, so it is found as the button's parent. The assertion
        // guards the uses of the pointer below.
        auto* tip = qobject_cast<CustomHoverTooltip*>(button->parentWidget());
        ASSERT_TRUE(tip);
        EXPECT_EQ(tip->params().message, name);
        EXPECT_EQ(button->accessibleDescription(), name);
    }
    // The pointer on the grid button brings up its bubble, which goes with the pointer.
    auto* gridTip = qobject_cast<CustomHoverTooltip*>(grid->button()->parentWidget());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // The enter event goes straight to the tooltip wrapper, so the test does not depend on a real
    // pointer.
    QCoreApplication::sendEvent(gridTip, &enter);
    ASSERT_TRUE(gridTip->isBubbleShown());
    EXPECT_EQ(gridTip->bubble()->text(), "Grid");
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(gridTip, &leave);
    EXPECT_FALSE(gridTip->isBubbleShown());
}

TEST(GridSelector, HiddenWhileOffAndSelectsTheTappedType) {
    OverlayFixture f;
    GridTypeSelector selector(f.container);
    auto& grid = f.container.read(gridProvider);
    settle();
    // While the grid is off the selector takes no room at all.
    EXPECT_EQ(selector.size(), QSize(0, 0));
    f.setStreaming(true);
    grid.setEnabled(true);
    ASSERT_EQ(selector.buttons().size(), 5u);
    // The buttons stand in a fixed order, with off at index 0 and crosshairs at index 3.
    // Visibility depends on the enabled flag and not on the type.
    EXPECT_TRUE(selector.buttons()[0]->isCurrent()) << "an enabled grid of type off still shows the selector";
    selector.buttons()[3]->click();
    EXPECT_EQ(grid.state().gridType, GridType::crosshairs);
    EXPECT_TRUE(selector.buttons()[3]->isCurrent());
    EXPECT_FALSE(selector.buttons()[0]->isCurrent());
}

TEST(GridPainter, LinesFollowThePicture) {
    struct Row {
        const char* name;
        GridType type;
        double w, h;
        std::vector<QLineF> expected;
    };
    // The square of the golden ratio, 1.618 x 1.618. A line at 1/2.618, or about 0.382, of a side
    // divides it in the golden ratio, and its mirror image lies at about 0.618.
    const double g = 2.618;
    // The order of the lines and of their end points is part of the comparison. The square takes
    // the longer side of the picture and is centred: at 400 x 600 its side is 600, so it runs from
    // x = (400 - 600) / 2 = -100 to 500 and its upright sides fall outside the picture.
    const std::vector<Row> rows{
        {"off", GridType::off, 1920, 1080, {}},
        {"thirds",
         GridType::ruleOfThirds,
         900,
         600,
         {QLineF(300, 0, 300, 600), QLineF(600, 0, 600, 600), QLineF(0, 200, 900, 200),
          QLineF(0, 400, 900, 400)}},
        {"golden 1920 x 1080",
         GridType::goldenRatio,
         1920,
         1080,
         {QLineF(1920 / g, 0, 1920 / g, 1080), QLineF(1920 - 1920 / g, 0, 1920 - 1920 / g, 1080),
          QLineF(0, 1080 / g, 1920, 1080 / g), QLineF(0, 1080 - 1080 / g, 1920, 1080 - 1080 / g)}},
        {"crosshairs", GridType::crosshairs, 800, 400, {QLineF(400, 0, 400, 400), QLineF(0, 200, 800, 200)}},
        {"portrait square",
         GridType::square,
         400,
         600,
         {QLineF(-100, 0, 500, 0), QLineF(500, 0, 500, 600), QLineF(500, 600, -100, 600),
          QLineF(-100, 600, -100, 0)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GridOverlayPainter(row.type).lines(row.w, row.h), row.expected);
    }
    // Repeats the golden case with plain pixel positions, which do not depend on the constant used
    // above.
    const auto golden = GridOverlayPainter(GridType::goldenRatio).lines(1920, 1080);
    EXPECT_NEAR(golden[0].x1(), 733.4, 0.05);
    EXPECT_NEAR(golden[1].x1(), 1186.6, 0.05);
    EXPECT_NEAR(golden[2].y1(), 412.5, 0.05);
    EXPECT_NEAR(golden[3].y1(), 667.5, 0.05);
}

TEST(GridPainter, RepaintsOnlyForAnotherTypeAndTheOverlayTakesThePictureSize) {
    EXPECT_FALSE(GridOverlayPainter(GridType::square).shouldRepaint(GridOverlayPainter(GridType::square)));
    // The comparison with the earlier painter is by type, the only value that a painter is given
    // here.
    EXPECT_TRUE(GridOverlayPainter(GridType::square).shouldRepaint(GridOverlayPainter(GridType::crosshairs)));
    GridOverlay overlay(GridType::ruleOfThirds, 640, 360);
    EXPECT_EQ(overlay.size(), QSize(640, 360));
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
    // Type off makes the overlay shrink to nothing even though a picture size is passed.
    overlay.setGrid(GridType::off, 640, 360);
    EXPECT_EQ(overlay.size(), QSize(0, 0));
}

TEST(GridTypes, EveryIconTheOverlaysUseIsAnAsset) {
    QStringList names{QStringLiteral("grid"), QStringLiteral("grid_selected"), QStringLiteral("zoom"),
                      QStringLiteral("zoom_selected"), QStringLiteral("focus")};
    // Adds the icon of each grid type, so a new type in kAllGridTypes is checked here without
    // further changes.
    for (GridType type : kAllGridTypes) names << iconName(type);
    for (const QString& name : names) {
        const QString path = QStringLiteral(ZV_ASSET_SVG_DIR "/") + name + QStringLiteral(".svg");
        QSvgRenderer svg(path);
        // The renderer is invalid when the file is missing or cannot be read as SVG; the printed
        // path tells which icon failed.
        EXPECT_TRUE(svg.isValid()) << path.toStdString();
    }
}

}  // namespace
}  // namespace zv::test
