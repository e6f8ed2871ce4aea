/*
 * Exercises the camera preview from its size arithmetic up to pointer, wheel and drag events sent
 * to real widgets. The timer that hides the controls is replaced by one the tests fire by hand, so
 * nothing waits for real seconds. In the widget tests a target is pushed and the preview started,
 * the view model publishes a new state, and the fixture's listener passes it on to the viewport.
 * Overlay, zoom and grid state live in the same container as the widgets, so a test can change or
 * read them directly. Calls to settle() stand between such a change and the checks that depend on
 * its delivery.
 */
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "core/utils/app_logger.h"
#include "features/camera_preview/di/camera_preview_providers.h"
#include "features/camera_preview/presentation/providers/camera_overlay_notifier.h"
#include "features/camera_preview/presentation/view_models/camera_preview_view_model.h"
#include "features/camera_preview/presentation/widgets/bralix_player.h"
#include "features/camera_preview/presentation/widgets/camera_preview_control_row.h"
#include "features/camera_preview/presentation/widgets/camera_preview_section.h"
#include "features/camera_preview/presentation/widgets/camera_preview_viewport.h"
#include "features/camera_preview/presentation/widgets/camera_texture_widget.h"
#include "features/camera_preview/presentation/widgets/settings_preview_controls.h"
#include "features/file_picker/presentation/widgets/busy_spinner.h"
#include "features/local_camera/presentation/widgets/software_rendered_camera.h"
#include "features/preview_overlay/presentation/providers/grid_notifier.h"
#include "features/preview_overlay/presentation/providers/zoom_notifier.h"
#include "features/preview_overlay/presentation/widgets/zoom_indicator.h"
#include "preview_stream_control_fixture.h"
#include "support/log_capture.h"

namespace zv::test {
namespace {

// Fired by the test instead of after 3 s.
class PanelHandTimer final : public PreviewTimer {
public:
    // The counter belongs to the caller and must outlive the timer, since each start writes
    // through this pointer.
    explicit PanelHandTimer(int* starts) : starts_(starts) {}
    // Starting a running timer replaces its interval and callback and counts as another start,
    // which is how the tests see a restart.
    void start(int intervalMs, std::function<void()> onFire) override {
        ++*starts_;
        interval = intervalMs;
        active = true;
        fire_ = std::move(onFire);
    }
    void stop() override { active = false; }
    // Does nothing on a timer that was stopped or has already fired, so one start gives at most
    // one callback. The flag is cleared first, and the callback sees a timer that is no longer
    // running.
    void fire() {
        if (!active) return;
        active = false;
        fire_();
    }

    int interval = 0;
    bool active = false;

private:
    int* starts_;
    std::function<void()> fire_;
};

// Counts the starts of all timers made by its factory together. last is a plain pointer to the
// newest one, owned by whoever called the factory, and must not be used after that owner is gone.
struct PanelTimers {
    int starts = 0;
    PanelHandTimer* last = nullptr;
    // The returned function captures this, so the PanelTimers object has to stay in place for as
    // long as the factory may be called.
    PreviewTimerFactory factory() {
        return [this] {
            auto timer = std::make_unique<PanelHandTimer>(&starts);
            // Taken before ownership passes to the caller.
            last = timer.get();
            return timer;
        };
    }
};

TEST(CameraPreviewBoxTest, TheBoxIsTheLargestSixteenByNineBoxAtLeastOneHundredBy56) {
    struct Row {
        double width, height, boxWidth, boxHeight;
    };
    // The W and H in the row remarks are the given size less 4 and less 60. For example 500 x 400
    // leaves 496 x 340, and 496 * 9 / 16 = 279 fits into 340. For 1000 x 300 the height of 240 is
    // the limit, and 240 * 16 / 9 = 426.67. If either remaining side falls below 100 or 56, the
    // whole box becomes 100 x 56, even when the other side has plenty of room.
    const std::vector<Row> rows{
        {500, 400, 496, 279},      // W/H = 496/340 is below 16:9: the width decides
        {1000, 300, 426.67, 240},  // W/H = 996/240 is above: the height decides
        {90, 400, 100, 56},        // too narrow, whatever the height
        {90, 10, 100, 56},        {90, 4000, 100, 56}, {600, 110, 100, 56},  // H = 50 is below 56
        {0, 0, 100, 56},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << " x " << row.height);
        const QSizeF box = CameraPreviewSection::calculateCameraDimensions(row.width, row.height);
        // The tolerance covers the rounded 426.67 in the table.
        EXPECT_NEAR(box.width(), row.boxWidth, 0.01);
        EXPECT_NEAR(box.height(), row.boxHeight, 0.01);
    }
}

TEST(CameraPreviewBoxTest, APictureOrBoxWithAZeroSideIsAnEmptyPicture) {
    struct Row {
        const char* name;
        double frameWidth, frameHeight;
        QSizeF box, picture;
    };
    // The picture keeps the frame's proportions inside the box. A 640 x 480 frame takes the full
    // height of 279 and 279 * 4 / 3 = 372 in width; a 4000 x 1000 frame takes the full width and
    // 496 / 4 = 124 in height. One zero side in either the frame or the box makes both sides of
    // the result zero, so no ratio with a zero in it reaches the widgets.
    const std::vector<Row> rows{
        {"wide frame in a 16:9 box", 1920, 1080, {496, 279}, {496, 279}},
        {"4:3 frame: the height decides", 640, 480, {496, 279}, {372, 279}},
        {"very wide frame: the width decides", 4000, 1000, {496, 279}, {496, 124}},
        {"zero-high frame", 1920, 0, {496, 279}, {0, 0}},
        {"zero-wide frame", 0, 1080, {496, 279}, {0, 0}},
        {"zero-high box", 1920, 1080, {496, 0}, {0, 0}},
        {"zero-wide box", 1920, 1080, {0, 279}, {0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QSizeF picture = fitPictureIntoBox(row.frameWidth, row.frameHeight, row.box);
        EXPECT_NEAR(picture.width(), row.picture.width(), 0.01);
        EXPECT_NEAR(picture.height(), row.picture.height(), 0.01);
    }
}

TEST(CameraOverlayNotifierTest, PointerActivityShowsTheControlsUntilThreeSecondsAfterTheLastMove) {
    PanelTimers timers;
    CameraOverlayNotifiers family(timers.factory());
    auto overlay = family.watch(QStringLiteral("/dev/video0"));
    // Use this pointer only while overlay is held; it is not touched again after the reset near
    // the end.
    PanelHandTimer* timer = timers.last;
    EXPECT_EQ(family.watch(QStringLiteral("/dev/video0")), overlay) << "one notifier per key";
    // Counts published states. Entering changes both visibility and position, yet the count is
    // still 1 afterwards, so both arrive in a single change.
    int changes = 0;
    QObject context;
    overlay->listen(&context, [&](const auto&, const auto&) { ++changes; });
    EXPECT_FALSE(overlay->state().controlsVisible);

    overlay->onMouseEnter({10, 10});
    EXPECT_TRUE(overlay->state().controlsVisible);
    EXPECT_EQ(overlay->state().lastMousePosition, QPointF(10, 10));
    EXPECT_EQ(timers.starts, 1);
    EXPECT_EQ(timer->interval, CameraOverlayNotifier::kHideDelayMs);

    overlay->onMouseMove({10, 10});
    EXPECT_EQ(changes, 1) << "the same position again changes nothing";
    EXPECT_EQ(timers.starts, 1) << "nor restarts the timer";
    overlay->onMouseMove({20, 15});
    EXPECT_EQ(overlay->state().lastMousePosition, QPointF(20, 15));
    EXPECT_EQ(timers.starts, 2) << "each movement restarts the 3 s";

    timer->fire();
    EXPECT_FALSE(overlay->state().controlsVisible) << "hidden when the timer fires";
    EXPECT_EQ(overlay->state().lastMousePosition, QPointF(20, 15)) << "the position is kept";
    // The position kept from before is (20, 15), so this is no movement. One pixel further, at
    // (21, 15), is enough to show the controls again.
    overlay->onMouseMove({20, 15});
    EXPECT_FALSE(overlay->state().controlsVisible) << "resting on the same spot does not bring them back";
    overlay->onMouseMove({21, 15});
    EXPECT_TRUE(overlay->state().controlsVisible);

    overlay->onMouseExit();
    EXPECT_FALSE(overlay->state().controlsVisible);
    EXPECT_FALSE(overlay->state().lastMousePosition) << "leaving forgets the position";
    EXPECT_FALSE(timer->active) << "leaving cancels the timer";

    // This is the last reference: the notifier returned by the earlier comparison was only a
    // temporary. The family itself must not keep a notifier alive, or the next watch would return
    // the old state.
    overlay.reset();
    EXPECT_FALSE(family.isAlive(QStringLiteral("/dev/video0"))) << "released with its last watcher";
    EXPECT_EQ(family.watch(QStringLiteral("/dev/video0"))->state(), CameraOverlayState{})
        << "a new one starts hidden";
}

TEST(StreamingOverlayButtonTest, TheRuleTableDecidesWhatShowsOverThePicture) {
    using Shows = StreamingOverlayButton::Shows;
    // Going by the row names, the four flags of the inputs are, in order: target present,
    // streaming, loading, controls shown.
    struct Row {
        const char* name;
        StreamingOverlayButton::Inputs inputs;
        Shows shows;
    };
    // Loading does not always win. While stopping, shown controls keep the Stop button and only
    // hidden controls give way to the spinner; while starting, the spinner appears even with the
    // controls shown. Without a target nothing appears, whatever the other flags say.
    const std::vector<Row> rows{
        {"no target", {false, false, false, true}, Shows::nothing},
        {"no target while loading", {false, false, true, true}, Shows::nothing},
        {"stopped, controls hidden", {true, false, false, false}, Shows::play},
        {"stopped, controls shown", {true, false, false, true}, Shows::play},
        {"streaming, controls shown", {true, true, false, true}, Shows::stop},
        {"streaming, controls hidden", {true, true, false, false}, Shows::nothing},
        {"starting", {true, false, true, true}, Shows::spinner},
        {"stopping, controls hidden", {true, true, true, false}, Shows::spinner},
        {"stopping, controls shown", {true, true, true, true}, Shows::stop},
    };
    QWidget picture;
    picture.resize(496, 279);
    int plays = 0;
    int stops = 0;
    // The parent widget owns the overlay, so it is not deleted here.
    auto* button = new StreamingOverlayButton(
        {}, [&] { ++plays; }, [&] { ++stops; }, &picture);
    // No layout manages the overlay in this test, so it gets the size of the picture by hand. The
    // centring check below relies on that.
    button->resize(picture.size());
    // Qt reports a child as visible only when its ancestors are shown, so the visibility checks in
    // the loop need this.
    picture.show();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rule is checked on its own first and then through the widgets, which tells a wrong
        // rule from a wrong display.
        EXPECT_EQ(StreamingOverlayButton::showsFor(row.inputs), row.shows);
        button->setInputs(row.inputs);
        EXPECT_EQ(button->isVisible(), row.shows != Shows::nothing);
        EXPECT_EQ(button->button()->isVisible(), row.shows == Shows::play || row.shows == Shows::stop);
        EXPECT_EQ(button->spinner()->isVisible(), row.shows == Shows::spinner);
        if (row.shows == Shows::play || row.shows == Shows::stop) {
            EXPECT_EQ(button->button()->text(), row.shows == Shows::play ? "Play" : "Stop");
            const QPoint offCentre = button->button()->geometry().center() - button->rect().center();
            // Integer coordinates may leave the centre one pixel off when the sizes differ by an
            // odd number.
            EXPECT_LE(offCentre.manhattanLength(), 1) << "centred over the picture";
            EXPECT_FALSE(button->mask().contains(QPoint(5, 5)))
                << "the picture around the button keeps the pointer";
        }
    }
    // One push button serves both actions, so the inputs set just before each click decide which
    // callback runs. The final counts of one each show that neither click reached the other
    // callback.
    button->setInputs({true, false, false, false});
    button->button()->click();
    button->setInputs({true, true, false, true});
    button->button()->click();
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(stops, 1);
}

// The viewport over the real preview notifier, whose start and stop run against a scripted
// coordinator; frames are software-rendered so that no texture plug-in is needed.
class CameraPreviewViewportTest : public ::testing::Test, public PreviewStreamControlFixture {
protected:
    CameraPreviewViewportTest() {
        // The overrides come before the first read of the view model, so that it and the viewport
        // are built on the test's notifier, timers and frames.
        container.overrideWith(cameraPreviewNotifierProvider, preview);
        container.overrideWith(cameraOverlayProvider,
                               std::make_shared<CameraOverlayNotifiers>(timers.factory()));
        container.overrideWith(isMainPreviewSoftwareRenderingProvider, std::make_shared<bool>(true));
        container.overrideWith(mainPreviewSoftwareRenderingFramesProvider, frames);
        viewModel = container.read(cameraPreviewViewModelProvider).watch();
        window.resize(600, 400);
        // Owned by window through its parent; the member is only a pointer to it.
        viewport = new CameraPreviewViewport(container, {496, 279}, viewModel->state(), false, {}, &window);
        // Stands in for the surrounding section: without this listener the viewport would keep the
        // state it was built with. The box stays 496 x 279 in each update.
        viewModel->listen(&window, [this](const auto&, const auto& next) {
            viewport->setInputs({496, 279}, next, false);
        });
        window.show();
    }

    // The event carries the same point three times, relative to the viewport, the window and the
    // screen, and all three are derived from the viewport position.
    void pointerEnters(QPointF at) {
        QEnterEvent enter(at, viewport->mapTo(&window, at), viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &enter);
    }
    // Sent to the widget under the pointer, which need not pass it on.
    void pointerMoves(QPointF at, QWidget* over = nullptr) {
        // The point is given in viewport coordinates whichever widget receives the event. It is
        // converted to the receiver's own coordinates below, as Qt would deliver it.
        QWidget* receiver = over ? over : viewport;
        const QPointF global = viewport->mapToGlobal(at);
        QMouseEvent move(QEvent::MouseMove, receiver->mapFromGlobal(global), global, Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(receiver, &move);
    }
    void pointerLeaves() {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(viewport, &leave);
    }
    StreamingOverlayButton* button() const { return viewport->overlayControls()->streamingButton(); }
    bool stopShows() const { return button()->shows() == StreamingOverlayButton::Shows::stop; }

    // Members are destroyed in reverse order, so window takes the viewport down while the view
    // model and the timers still exist.
    PanelTimers timers;
    std::shared_ptr<CameraPreviewViewModelNotifier> viewModel;
    QWidget window;
    CameraPreviewViewport* viewport = nullptr;
};

TEST_F(CameraPreviewViewportTest, PointerEventsShowTheStopButtonOnlyWhileThePreviewStreamsLive) {
    EXPECT_EQ(button()->shows(), StreamingOverlayButton::Shows::nothing) << "no target";
    targets->push(localPreviewTarget(QStringLiteral("/dev/video0")));
    settle();
    EXPECT_EQ(button()->shows(), StreamingOverlayButton::Shows::play);

    pointerEnters({40, 40});
    pointerMoves({60, 50});
    // Holding this reference keeps the notifier for the device alive, so the later checks read the
    // same object that the viewport changes.
    auto overlay = container.read(cameraOverlayProvider).watch(QStringLiteral("/dev/video0"));
    EXPECT_EQ(overlay->state(), CameraOverlayState{}) << "pointer events change nothing while not live";
    EXPECT_EQ(timers.starts, 0);
    EXPECT_EQ(button()->shows(), StreamingOverlayButton::Shows::play) << "play shows whatever the mouse does";

    ASSERT_TRUE(isSucceeded(start()));
    settle();
    ASSERT_TRUE(preview->isCurrentTargetStreaming());
    EXPECT_EQ(button()->shows(), StreamingOverlayButton::Shows::nothing) << "streaming, no pointer yet";

    pointerMoves({70, 50});
    EXPECT_TRUE(stopShows());
    EXPECT_TRUE(button()->isVisible());
    EXPECT_EQ(overlay->state().lastMousePosition, QPointF(70, 50));
    // last is the timer of this device, as the test uses no other overlay key.
    timers.last->fire();
    EXPECT_FALSE(stopShows()) << "hidden 3 s after the last move";
    ASSERT_TRUE(viewport->surface()->localPicture()->picture());
    // The picture gets the event in its own coordinates, yet the overlay is expected to store (71,
    // 50), so the viewport has to map the point back.
    pointerMoves({71, 50}, viewport->surface()->localPicture()->picture());
    EXPECT_TRUE(stopShows()) << "a move over the picture inside the viewport counts too";
    EXPECT_EQ(overlay->state().lastMousePosition, QPointF(71, 50)) << "in the viewport's coordinates";
    pointerLeaves();
    EXPECT_FALSE(stopShows()) << "hidden at once when the pointer leaves";

    // The pointer left just before, so it has to move again for the Stop button to be there to
    // click.
    pointerMoves({72, 50});
    button()->button()->click();
    // The click only begins the stop. Waiting for both flags to clear makes sure the coordinator
    // has been called before its list is read.
    ASSERT_TRUE(waitUntil([&] { return !preview->state().isStreaming && !preview->state().isLoading; }));
    EXPECT_TRUE(coordinator->calls.contains(QStringLiteral("stop:/dev/video0:userRequested")))
        << coordinator->calls.join(u' ').toStdString();
    settle();
    EXPECT_EQ(button()->shows(), StreamingOverlayButton::Shows::play);
}

TEST_F(CameraPreviewViewportTest, SoftwareRenderingWithoutAFrameShowsAnEmptyBlackBoxAndLogsEachBuild) {
    LogCapture log;
    const QString noFrame = QStringLiteral("No frame data available for software rendering");
    auto target = localPreviewTarget(QStringLiteral("/dev/video0"));
    targets->push(target);
    // No frame has been set at this point, so the stream runs with nothing to draw.
    ASSERT_TRUE(isSucceeded(start()));
    settle();
    auto* local = viewport->surface()->localPicture();
    ASSERT_TRUE(local && local->picture());
    CameraTextureWidget* picture = local->picture();
    EXPECT_EQ(picture->softwareView(), nullptr);
    EXPECT_EQ(viewport->surface()->size(), QSize(496, 279)) << "the black box keeps the preview box";
    // Counts the message only under the tag of the texture widget, so the same text logged
    // elsewhere would not disturb the numbers.
    const auto builds = [&] {
        int n = 0;
        for (const auto& e : log.withMessage(noFrame))
            n += e.tag == QStringLiteral("CameraTextureWidget") ? 1 : 0;
        return n;
    };
    // How many builds the start causes is not fixed, so the checks below compare with this count
    // instead of an exact total.
    const int before = builds();
    EXPECT_GE(before, 1);
    auto& grid = container.read(gridProvider);
    // Toggling the grid is used as a way to cause exactly one more build. No settle() follows, so
    // the build has to happen within this call.
    grid.setEnabled(!grid.state().isEnabled);
    EXPECT_EQ(builds(), before + 1) << "the line again on the next build without a frame";

    // BGRA takes four bytes per pixel, so a 16 x 9 frame needs 16 * 9 * 4 = 576 bytes.
    frames->setFrame(target.devicePath, LocalCameraImageFormat::bgra, QByteArray(16 * 9 * 4, '\x40'), 16, 9);
    settle();
    EXPECT_NE(picture->softwareView(), nullptr);
    EXPECT_EQ(builds(), before + 1) << "no line once a frame is there";
}

TEST_F(CameraPreviewViewportTest, AWheelStepAndADragOnTheZoomedPictureMoveTheZoomAndTheNavigator) {
    targets->push(localPreviewTarget(QStringLiteral("/dev/video0")));
    ASSERT_TRUE(isSucceeded(start()));
    settle();
    CameraTextureWidget* picture = viewport->surface()->localPicture()->picture();
    ASSERT_TRUE(picture);
    auto& zoom = container.read(zoomProvider);
    const QPointF centre(picture->width() / 2.0, picture->height() / 2.0);
    // Qt reports 120 units for one notch of a common mouse wheel. Positive notches zoom in here
    // and negative ones zoom out.
    auto wheel = [&](int notches) {
        QWheelEvent event(centre, picture->mapToGlobal(centre), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(picture, &event);
    };
    wheel(1);
    EXPECT_EQ(zoom.state().scale, 1.0) << "no gestures while zoom is off";

    zoom.setEnabled(true);
    // The picture reports its size to the zoom state only after a frame has passed, and the steps
    // below work on that size.
    settle();
    ASSERT_EQ(zoom.state().viewportSize, QSizeF(496, 279)) << "the picture size is reported after the frame";
    FocusIndicator* navigator = viewport->focusIndicator();
    EXPECT_FALSE(navigator->isShowing()) << "at 1x the whole picture is in view: no navigator over it";

    wheel(1);
    const double scaled = zoom.state().scale;
    EXPECT_GT(scaled, 1.0);
    // m11 is the horizontal scale of the transformation, so the drawn picture and the zoom state
    // must agree exactly.
    EXPECT_DOUBLE_EQ(picture->transformation().m11(), scaled);
    ASSERT_TRUE(navigator->isShowing());
    EXPECT_LT(navigator->visibleRect().width(), navigator->frameRect().width())
        << "the navigator shows a smaller part";

    // Remembered before the drag, which goes 60 px left and 30 px up. The picture follows the
    // pointer, so the visible part moves the opposite way, to the right and down.
    const QRectF beforeDrag = navigator->visibleRect();
    QTest::mousePress(picture, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QTest::mouseMove(picture, (centre - QPointF(60, 30)).toPoint());
    QTest::mouseRelease(picture, Qt::LeftButton, Qt::NoModifier, (centre - QPointF(60, 30)).toPoint());
    const QPointF pan = zoom.state().panOffset;
    EXPECT_LT(pan.x(), picture->transformation().dx() + 1e-9);
    // The stored pan and the translation actually drawn have to be the same point; otherwise the
    // navigator would mark a part that is not on screen.
    EXPECT_EQ(pan, QPointF(picture->transformation().dx(), picture->transformation().dy()));
    EXPECT_GT(navigator->visibleRect().left(), beforeDrag.left())
        << "dragging left moves the navigator's part right";
    EXPECT_GT(navigator->visibleRect().top(), beforeDrag.top());

    // More steps than the range needs in both directions, so the exact 10.0 and 1.0 show that the
    // scale stops at its limits. Going back to 1.0 also has to clear the pan left by the drag.
    for (int i = 0; i < 20; ++i) wheel(1);
    EXPECT_EQ(zoom.state().scale, 10.0);
    for (int i = 0; i < 40; ++i) wheel(-1);
    EXPECT_EQ(zoom.state().scale, 1.0);
    EXPECT_EQ(zoom.state().panOffset, QPointF(0, 0)) << "at 100 % the picture cannot be moved off";
    EXPECT_FALSE(navigator->isShowing());
}

TEST_F(CameraPreviewViewportTest, ATargetWithAZeroSideShowsAnEmptyPictureInTheBlackBox) {
    auto target = localPreviewTarget(QStringLiteral("/dev/video0"));
    // Set before the push, so the preview starts with a zero height from the beginning. The start
    // still succeeds, and only the picture inside the box shrinks to nothing.
    target.height = 0;
    targets->push(target);
    ASSERT_TRUE(isSucceeded(start()));
    settle();
    CameraTextureWidget* picture = viewport->surface()->localPicture()->picture();
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->pictureSize().isEmpty());
    EXPECT_EQ(picture->size(), QSize(0, 0));
    EXPECT_EQ(viewport->surface()->size(), QSize(496, 279));
}

TEST_F(CameraPreviewViewportTest, TheSectionPutsTheBoxAtTheTopCentreAndTheRowsRightUnderIt) {
    QWidget host;
    // This section brings a viewport of its own beside the fixture's. Both read the same
    // container, so a pushed target or a started stream reaches both.
    auto* section = new CameraPreviewSection(container, &host);
    host.show();
    targets->push(localPreviewTarget(QStringLiteral("/dev/video0")));
    struct Row {
        const char* name;
        QSize panel;
        bool heightDecides;
    };
    // The first panel is tall enough for the width to set the size of the box; in the second the
    // height of 420 does. A 16:9 box at most 420 high is under 747 wide, far from the 1400
    // available.
    for (const Row& row : {Row{"tall panel", {640, 900}, false}, Row{"wide panel", {1400, 420}, true}}) {
        SCOPED_TRACE(row.name);
        section->resize(row.panel);
        settle();
        // The viewport and the row are nested deeper, so their positions are mapped into the
        // section before they are compared.
        const QRect picture(section->viewport()->mapTo(section, QPoint(0, 0)), section->viewport()->size());
        const QRect controls(section->controlRow()->mapTo(section, QPoint(0, 0)),
                             section->controlRow()->size());
        EXPECT_NEAR(picture.width() / double(picture.height()), 16.0 / 9.0, 0.02);
        EXPECT_LE(std::abs(picture.center().x() - section->width() / 2), 2) << "centred";
        EXPECT_LE(picture.top(), 3) << "at the top";
        // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the first one
        // below it, and the gap of 12 starts there.
        EXPECT_EQ(controls.top(), picture.bottom() + 1 + 12) << "the row 12 px under the picture";
        EXPECT_LE(section->footer()->mapTo(section, QPoint(0, section->footer()->height())).y(),
                  section->height())
            << "nothing hangs below the panel";
        if (row.heightDecides) {
            EXPECT_LT(picture.width(), section->width() - 100);
        } else {
            EXPECT_GE(picture.width(), section->width() - 8);
        }
        // The bordered panel ends under its last row, however much room is left below.
        auto* panel = section->findChild<QWidget*>(QStringLiteral("camera-preview-content"));
        ASSERT_TRUE(panel);
        // A hidden footer takes no part in this; then the control row is the last one that the
        // border has to enclose.
        int lastRow = controls.bottom();
        if (section->footer()->isVisible())
            lastRow = std::max(lastRow,
                               section->footer()->mapTo(section, QPoint(0, section->footer()->height())).y());
        const int panelBottom = panel->mapTo(section, QPoint(0, panel->height())).y();
        EXPECT_GE(panelBottom, lastRow);
        // The 16 px leave room for the padding and border under the last row.
        EXPECT_LE(panelBottom - lastRow, 16) << "no empty stretch inside the border";
    }

    // A stream that dies on a camera error says why under the picture, until the next start.
    auto* error = section->findChild<QLabel*>(QStringLiteral("camera-preview-error"));
    // The label is looked up by its object name, so renaming it in the widget stops the test here.
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->isVisible());
    ASSERT_TRUE(isSucceeded(start()));
    // The handler is awaited, so the stream has ended before the widgets are checked. The code -5
    // has to turn up again in the label's text.
    await(preview->handleLocalPreviewStreamError(QStringLiteral("/dev/video0"), -5));
    settle();
    ASSERT_FALSE(preview->state().isStreaming);
    EXPECT_TRUE(error->isVisible());
    EXPECT_TRUE(error->text().contains(QStringLiteral("-5"))) << error->text().toStdString();
    // Measured again, because showing the error may have moved the rows since the loop.
    const QRect controls(section->controlRow()->mapTo(section, QPoint(0, 0)), section->controlRow()->size());
    EXPECT_GE(error->mapTo(section, QPoint(0, 0)).y(), controls.bottom()) << "under the row";
    // The section still has the 1400 x 420 of the last loop round, the lower of the two panels, so
    // the extra error line has to fit where height is scarce.
    EXPECT_LE(section->footer()->mapTo(section, QPoint(0, section->footer()->height())).y(),
              section->height());
}

}  // namespace
}  // namespace zv::test
