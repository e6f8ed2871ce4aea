/*
 * Checks the recondition screen from the inside out: first the pure mapping from state to button
 * and status texts, then the widgets alone, then the whole page inside a navigator. The page tests
 * run over a real provider container in which only the device access is replaced, by one
 * repository whose scans fail and one whose scan is held back. The state therefore changes only
 * when a test publishes an event or acts on the notifier, and the page is expected to follow.
 * Closing is covered as well, since the page has to stay open while busy and release its notifier
 * when it goes.
 */
#include <QComboBox>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "core/async/cancel_token.h"
#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "core/events/event_bus.h"
#include "features/recondition_tool/data/services/recondition_firmware_downloads.h"
#include "features/recondition_tool/di/recondition_providers.h"
#include "features/recondition_tool/domain/events/recondition_events.h"
#include "features/recondition_tool/domain/exceptions/recondition_tool_exceptions.h"
#include "features/recondition_tool/domain/repositories/device_repository.h"
#include "features/recondition_tool/domain/usecases/recondition_phase_usecases.h"
#include "features/recondition_tool/presentation/providers/recondition_notifier.h"
#include "features/recondition_tool/presentation/view_models/recondition_view_model.h"
#include "features/recondition_tool/presentation/widgets/camera_series_selector.h"
#include "features/recondition_tool/presentation/widgets/circular_button.h"
#include "features/recondition_tool/presentation/widgets/device_status_display.h"
#include "features/recondition_tool/presentation/widgets/recondition_auto_scan_page.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "support/hanging_answer.h"
#include "support/test_support.h"

using namespace zv;
using namespace zv::test;

namespace {

DetectedDevice pageDev(DeviceType t) { return DetectedDevice{t}; }
using Action = CircularButtonWaitingAction;
using BS = CircularButtonState;

}  // namespace

// Two rows differ only in a value and show the special cases: a sensor update at 0 reads "Cleaning
// Sensor..." while 45 reads "45%", and a failure with an empty message falls back to "Device not
// found".
TEST(ReconditionPageViewModel, ButtonAndStatusPerState) {
    const struct {
        ReconditionState state;
        CircularButtonConfig button;
        QString status;  // empty: the status line is hidden
        // Compared only when the status line is shown, so its value has no effect in rows with an
        // empty status.
        bool found;
    } rows[] = {
        {ReconditionIdle{},
         {BS::deviceNotFound, 0, "Device Required", QStringLiteral("Please connect a device"), {}, {}},
         "✗ Device not found",
         false},
        {ReconditionReady{pageDev(DeviceType::fx3), CameraSeries::hza},
         {BS::ready, 0, "Recondition Firmware", QStringLiteral("Click to recondition firmware"), {}, {}},
         "✓ Cypress FX3 USB BootLoader Device Found",
         true},
        {ReconditionReady{pageDev(DeviceType::quorbelPDA3), CameraSeries::uvcPda3},
         {BS::ready, 0, "Recondition Firmware", QStringLiteral("Click to recondition firmware"), {}, {}},
         "✓ Quorbel PDA Camera Found",
         true},
        {ReconditionUsbUpdating{pageDev(DeviceType::sd3), CameraSeries::hzc, 37},
         {BS::updating, 37, "37%", {}, {}, {}},
         "",
         true},
        {ReconditionWaitingRemovingDevice{CameraSeries::hza},
         {BS::waiting, 0, "Please Remove Device And Reconnect", QStringLiteral("Click to continue"),
          QStringLiteral("Continue"), Action::removeDevice},
         "",
         true},
        {ReconditionWaitingReconnection{CameraSeries::hza},
         {BS::detectingReconnection, 0, "Reconnecting...", {}, {}, {}},
         "",
         true},
        {ReconditionCheckingSensor{pageDev(DeviceType::quorbelHZA), CameraSeries::hza},
         {BS::updating, 0, "Checking Sensor...", {}, {}, {}},
         "",
         true},
        {ReconditionSensorUpdating{pageDev(DeviceType::quorbelHZA), CameraSeries::hza, 0},
         {BS::updating, 0, "Cleaning Sensor...", {}, {}, {}},
         "",
         true},
        {ReconditionSensorUpdating{pageDev(DeviceType::quorbelHZA), CameraSeries::hza, 45},
         {BS::updating, 45, "45%", {}, {}, {}},
         "",
         true},
        {ReconditionSuccess{},
         {BS::waiting, 0, "Update Success", {}, QStringLiteral("Continue"), Action::continueUpdate},
         "",
         true},
        {ReconditionFailure{QStringLiteral("No Zantri camera found")},
         {BS::waiting, 0, "Retry", {}, {}, Action::retry},
         "✗ No Zantri camera found",
         false},
        {ReconditionFailure{QString()},
         {BS::waiting, 0, "Retry", {}, {}, Action::retry},
         "✗ Device not found",
         false},
    };
    for (const auto& row : rows) {
        // Names the state in a failure message, since all rows share the same checks.
        SCOPED_TRACE(reconditionStateText(row.state).toStdString());
        EXPECT_EQ(ReconditionViewModel::toButtonConfig(row.state), row.button);
        const DeviceStatusConfig status = ReconditionViewModel::toStatusConfig(row.state);
        EXPECT_EQ(status.visible, !row.status.isEmpty());
        if (status.visible) {
            EXPECT_EQ(status.statusText(), row.status);
            EXPECT_EQ(status.found, row.found);
        }
        // Ties the busy rule to the button: updating, reconnecting and waiting for removal count
        // as busy. Success and failure also use the waiting button but are not busy, so the button
        // state alone is not enough and the action has to be looked at too.
        EXPECT_EQ(isReconditionBusy(row.state), row.button.state == BS::updating ||
                                                    row.button.state == BS::detectingReconnection ||
                                                    row.button.waitingAction == Action::removeDevice);
    }
}

TEST(ReconditionPageViewModel, SeriesSelectorMarksOnlyTheImpliedSeries) {
    // An FX3 boot loader is the same for several series, so nothing is marked as detected and only
    // the user's choice is set.
    const auto boot =
        CameraSeriesSelectorViewModel::buildConfig({pageDev(DeviceType::fx3), CameraSeries::hza});
    EXPECT_EQ(boot.selectedSeries, CameraSeries::hza);
    EXPECT_EQ(boot.detectedSeries, std::nullopt);
    EXPECT_EQ(boot.seriesList.size(), 7);
    // Here the choice and the device disagree on purpose: hzc is selected, yet the device implies
    // uvcPda3. The two must be kept apart, so the box below shows "HZC" while the "(detected)"
    // mark sits on another item.
    const auto pda =
        CameraSeriesSelectorViewModel::buildConfig({pageDev(DeviceType::quorbelPDA3), CameraSeries::hzc});
    EXPECT_EQ(pda.detectedSeries, CameraSeries::uvcPda3);

    CameraSeriesSelector selector(pda, {});
    QComboBox* box = selector.dropDown();
    ASSERT_EQ(box->count(), 7);
    EXPECT_EQ(box->objectName(), QStringLiteral("reconditionSeriesSelector"));
    EXPECT_EQ(box->currentText(), QStringLiteral("HZC"));
    // Looked up in the list rather than written as a number, so the check does not depend on the
    // order of the series.
    const int pdaItem = static_cast<int>(pda.seriesList.indexOf(CameraSeries::uvcPda3));
    EXPECT_EQ(box->itemText(pdaItem), QStringLiteral("UVC-PDA-FPD3 / UVC-PDA3 (detected)"));
    EXPECT_EQ(box->itemData(pdaItem, Qt::FontRole).value<QFont>().weight(), QFont::Bold);
    // Item 0 is not the detected series, so it keeps the lighter weight; this shows that bold is
    // given to the detected one and not to the whole list.
    EXPECT_EQ(box->itemData(0, Qt::FontRole).value<QFont>().weight(), QFont::DemiBold);
}

TEST(ReconditionPageButton, HeartbeatCurveHasTwoBeats) {
    const std::pair<double, double> points[] = {{0, 0},    {0.125, 0.5}, {0.25, 1}, {0.375, 0.5}, {0.5, 0},
                                                {0.56, 0}, {0.685, 0.5}, {0.75, 1}, {0.815, 0.5}, {0.9, 0}};
    for (const auto& [t, v] : points) EXPECT_NEAR(CircularButton::heartbeatCurve(t), v, 1e-9) << "t=" << t;
}

TEST(ReconditionPageButton, ActiveStatesTakePressesAndHoverOthersDoNot) {
    int presses = 0;
    CircularButton button(ReconditionViewModel::toButtonConfig(ReconditionIdle{}), [&] { ++presses; });
    button.show();
    // The hover is played by sending the event straight to the widget, so the result does not
    // depend on where the real pointer is.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(&button, &enter);
    // The idle state ignores both the hover and the click, and the arrow cursor and grey colours
    // show the user that it does.
    EXPECT_FALSE(button.isHoveredActive());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(button.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(button.currentDiscColors().outerBackground, QColor(0xE0, 0xE0, 0xE0));
    EXPECT_EQ(button.labelColor(), QColor(0x88, 0x88, 0x88));

    // Success: hovering shows "Continue" at 40 on a tinted disc, with "Update Success" under it;
    // leaving restores it.
    button.setConfig(ReconditionViewModel::toButtonConfig(ReconditionSuccess{}));
    // Without hover there is no tip; it appears only when the hover label takes the place of
    // "Update Success", so that the result can still be read.
    EXPECT_EQ(button.shownTip(), std::nullopt);
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.isHoveredActive());
    EXPECT_EQ(button.shownLabel(), QStringLiteral("Continue"));
    EXPECT_EQ(button.shownTip(), QStringLiteral("Update Success"));
    EXPECT_EQ(button.labelPixelSize(), 40);
    EXPECT_DOUBLE_EQ(button.discScale(), 1.05);
    // Only the difference from the resting colour is checked while hovered; the exact colour is
    // checked again after leaving, which shows that the tint is undone.
    EXPECT_NE(button.currentDiscColors().outerBackground, QColor(QStringLiteral("#B2DFDB")));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    EXPECT_EQ(button.shownLabel(), QStringLiteral("Update Success"));
    EXPECT_EQ(button.shownTip(), std::nullopt);
    EXPECT_EQ(button.labelPixelSize(), 36);
    EXPECT_EQ(button.currentDiscColors().outerBackground, QColor(QStringLiteral("#B2DFDB")));
    QTest::mouseClick(&button, Qt::LeftButton);
    // The earlier click on the idle button was not counted, so exactly one press must be recorded
    // here.
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);

    // Removal: label at 32, "Continue" while hovered, the instruction still readable under it.
    QCoreApplication::sendEvent(&button, &leave);
    // The leave event just before makes this state start without hover, whatever the click left
    // behind; otherwise the first label size would be 40 and not 32.
    button.setConfig(
        ReconditionViewModel::toButtonConfig(ReconditionWaitingRemovingDevice{CameraSeries::hza}));
    EXPECT_EQ(button.labelPixelSize(), 32);
    EXPECT_EQ(button.shownTip(), QStringLiteral("Click to continue"));
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_EQ(button.shownLabel(), QStringLiteral("Continue"));
    EXPECT_EQ(button.shownTip(), QStringLiteral("Please Remove Device And Reconnect"));
    // The description follows the text under the label, so a screen reader also gets the
    // instruction while "Continue" covers it.
    EXPECT_EQ(button.accessibleDescription(), QStringLiteral("Please Remove Device And Reconnect"));
    EXPECT_EQ(button.labelPixelSize(), 40);

    // Failure: the pale overlay fades in over the retry disc; the label stays.
    button.setConfig(ReconditionViewModel::toButtonConfig(ReconditionFailure{QStringLiteral("x")}));
    // The button is still hovered from the step before, so the overlay starts to fade in with the
    // new state alone. It is animated, hence the wait for its final opacity of 0.28.
    EXPECT_TRUE(waitUntil([&] { return qFuzzyCompare(button.retryOverlayOpacity(), 0.28); }, 10000));
    EXPECT_EQ(button.shownLabel(), QStringLiteral("Retry"));
    QCoreApplication::sendEvent(&button, &leave);
    // Compared exactly, because qFuzzyCompare is not usable when one of the values is zero.
    EXPECT_TRUE(waitUntil([&] { return button.retryOverlayOpacity() == 0.0; }, 10000));
}

TEST(ReconditionPageButton, HeartbeatOnlyWhileReconnecting) {
    CircularButton button(
        ReconditionViewModel::toButtonConfig(ReconditionWaitingReconnection{CameraSeries::hza}), [] {});
    button.show();
    EXPECT_TRUE(button.isHeartbeatRunning());
    // Sampled until the beat has shown both, within a generous limit: a busy machine samples it
    // more sparsely, but every sample stays within the beat's size.
    double largest = 1;
    // Set once and kept: a sample between two beats shows the resting colour again and must not
    // clear it.
    bool pulsedColour = false;
    QElapsedTimer sampling;
    sampling.start();
    // Ends as soon as both the growth and the colour change were seen. The threshold of 1.03 is
    // half of the full growth to 1.06, so a sample need not hit the exact peak.
    while ((largest <= 1.03 || !pulsedColour) && sampling.elapsed() < scaledMs(20000)) {
        // Runs the event loop while waiting; without it the animation would not advance and each
        // sample would be the same.
        QTest::qWait(25);
        largest = std::max(largest, button.discScale());
        pulsedColour |= button.labelColor() != QColor(0x7B, 0x4F, 0x00);
        // The small allowance covers rounding when a sample falls right on the peak.
        EXPECT_LE(button.discScale(), 1.06 + 1e-9);
    }
    EXPECT_GT(largest, 1.03) << "the disc grows with the beat";
    EXPECT_TRUE(pulsedColour);
    int presses = 0;
    CircularButton pressed(
        ReconditionViewModel::toButtonConfig(ReconditionWaitingReconnection{CameraSeries::hza}),
        [&] { ++presses; });
    QTest::mouseClick(&pressed, Qt::LeftButton);
    EXPECT_EQ(presses, 0);

    button.setConfig(ReconditionViewModel::toButtonConfig(
        ReconditionSensorUpdating{pageDev(DeviceType::quorbelHZA), CameraSeries::hza, 45}));
    // Leaving the reconnecting state has to reset the value as well as stop the animation, or the
    // disc would stay enlarged at the size of its last beat.
    EXPECT_FALSE(button.isHeartbeatRunning());
    EXPECT_DOUBLE_EQ(button.heartbeatValue(), 0);
    EXPECT_DOUBLE_EQ(button.discScale(), 1);
    EXPECT_EQ(button.currentDiscColors().outerBorder, QColor(QStringLiteral("#7B6FBF")));
}

namespace {

// Every scan fails quietly, so the tick never changes what the test set up.
class SilentDevices : public DeviceRepository {
public:
    QCoro::Task<std::optional<DetectedDevice>> scan() override {
        throw UsbDeviceScanException(QStringLiteral("SDK USB scan failed: test"), QStringLiteral("test"));
        // Not reached, but needed: a co_return makes this function a coroutine, so the exception
        // is stored in the task and comes out where the task is awaited, not at the call itself.
        co_return std::nullopt;
    }
};

// The reconnect wait's one scan is held until the rig goes, so the wait neither ends on its own
// during the test nor is left suspended after it.
class HeldDevices : public DeviceRepository {
public:
    // The pointer is borrowed, so the answer must outlive this object and any scan still waiting
    // on it.
    explicit HeldDevices(HangingAnswer* held) : held_(held) {}
    QCoro::Task<std::optional<DetectedDevice>> scan() override {
        // Kept in a named local, so that it lives in the coroutine's frame for as long as the scan
        // is suspended.
        auto wait = held_->wait();
        co_await wait;
        co_return std::nullopt;
    }

private:
    HangingAnswer* held_;
};

// The page over a container whose recondition use cases do nothing; the test drives the state by
// publishing the phases' events.
struct PageRig {
    // The member order matters because destruction runs backwards: the navigator goes first, then
    // the held scan is released, and the container that both still use goes last.
    ProviderContainer container;
    HangingAnswer
        reconnectScan;  // released before the container goes: the wait's failure still reaches its bus
    RootNavigator navigator;
    QWidget* host = nullptr;
    // Turns null by itself when the page is deleted, which is how a test notices that the page is
    // gone.
    QPointer<ReconditionAutoScanPage> page;
    NavigatorRoute* route = nullptr;

    PageRig() {
        navigator.resize(1100, 900);
        navigator.show();
        // The overrides come before the page is built, since the page gets its objects from the
        // container and might otherwise keep the real ones.
        container.overrideWith(deviceRepositoryProvider,
                               std::shared_ptr<DeviceRepository>(std::make_shared<SilentDevices>()));
        HangingAnswer* held = &reconnectScan;
        container.overrideFactory<ReconnectDeviceUseCase>(
            reconnectDeviceUseCaseProvider, [held](ProviderContainer& c) {
                // The use case borrows its devices: they go with it.
                auto devices = std::make_shared<HeldDevices>(held);
                // The use case takes its devices by reference, so the deleter holds a shared
                // pointer to them. They stay alive until the use case has been deleted and the
                // deleter itself is destroyed.
                return std::shared_ptr<ReconnectDeviceUseCase>(
                    new ReconnectDeviceUseCase(*devices, c.read(recondition::firmwareRepositoryProvider),
                                               c.read(eventBusProvider), ReconnectTiming{0, 0, 1}),
                    [devices](ReconnectDeviceUseCase* useCase) { delete useCase; });
            });
        page = new ReconditionAutoScanPage(container);
        page->setFixedSize(900, 700);
        RouteOptions options;
        options.dismissOnEscape = true;
        // The close check is stored with the route and could be asked after the page is gone. A
        // guarded pointer lets it answer "may close" then, instead of reading a deleted page.
        QPointer<ReconditionAutoScanPage> p = page;
        options.mayClose = [p] { return !p || !p->isBusy(); };
        (void)navigator.push(page, options);
        // Remembered so that a test can tell a refused close from a closed route.
        route = navigator.topRoute();
        settle();
    }
    EventBus& bus() { return container.read(eventBusProvider); }
    void deliver(std::shared_ptr<const ReconditionEvent> e) {
        bus().publish(std::move(e));
        settle();
    }
    // Finds a widget by its object name and gives null if the page is gone or has no such child,
    // so callers assert the result before using it.
    template <class T>
    T* child(const char* name) const {
        return page ? page->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
};

}  // namespace

TEST(ReconditionPageScreen, FollowsTheStateAndRefusesToCloseWhileBusy) {
    PageRig rig;
    ASSERT_TRUE(rig.page);
    auto* status = rig.child<DeviceStatusDisplay>("reconditionDeviceStatus");
    auto* button = rig.child<CircularButton>("reconditionCircularButton");
    auto* close = rig.child<QToolButton>("reconditionCloseButton");
    auto* series = rig.child<QComboBox>("reconditionSeriesSelector");
    ASSERT_TRUE(status && button && close && series);
    EXPECT_EQ(status->text(), QStringLiteral("✗ Device not found"));
    // Asks about visibility relative to the page, so the answer depends on what the page hides and
    // not on whether the window is really on screen.
    EXPECT_FALSE(series->isVisibleTo(rig.page));
    EXPECT_TRUE(close->isEnabled());

    rig.deliver(std::make_shared<DeviceScannedEvent>(pageDev(DeviceType::fx3)));
    EXPECT_EQ(status->text(), QStringLiteral("✓ Cypress FX3 USB BootLoader Device Found"));
    ASSERT_TRUE(series->isVisibleTo(rig.page));
    EXPECT_EQ(series->currentText(), QStringLiteral("HZC"));
    // Choosing HZA in the drop-down reaches the state.
    series->setCurrentIndex(1);
    // Qt sends this signal only for a choice made by the user, not for setCurrentIndex, so it is
    // emitted by hand to play the user's part.
    emit series->activated(1);
    settle();
    EXPECT_EQ(rig.page->notifier().state(),
              ReconditionState(ReconditionReady{pageDev(DeviceType::fx3), CameraSeries::hza}));

    // Busy: reconnecting. The close button is off with its tooltip and Escape is refused.
    auto& notifier = rig.page->notifier();
    // The events alone lead from ready to the wait for removal, with no press to start. The press
    // after them begins the reconnect, whose scan is held back, so the page stays busy for the
    // checks below.
    rig.deliver(std::make_shared<UsbPhaseStartedEvent>());
    rig.deliver(std::make_shared<UsbPhaseCompletedEvent>(true));
    notifier.startUpdateOrContinue();
    settle();
    EXPECT_EQ(button->config().state, BS::detectingReconnection);
    EXPECT_FALSE(status->isVisibleTo(rig.page));
    EXPECT_FALSE(close->isEnabled());
    EXPECT_EQ(close->toolTip(), QStringLiteral("Recondition is in progress and cannot be closed"));
    // The route allows closing with Escape, so only the busy check can be what keeps it on top.
    QTest::keyClick(&rig.navigator, Qt::Key_Escape);
    settle();
    EXPECT_EQ(rig.navigator.topRoute(), rig.route);

    // Failure ends it; now the close button closes the dialog and the notifier goes with the page.
    rig.deliver(std::make_shared<ReconnectionFailedEvent>(
        QStringLiteral("No Quorbel camera detected after 30 attempts")));
    EXPECT_EQ(status->text(), QStringLiteral("✗ No Quorbel camera detected after 30 attempts"));
    EXPECT_TRUE(close->isEnabled());
    EXPECT_TRUE(close->toolTip().isEmpty());
    // Checked before closing too; otherwise the final check would also pass if the notifier had
    // not been alive at all.
    EXPECT_TRUE(rig.container.read(reconditionNotifierProvider).isAlive());
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(rig.navigator.topRoute(), nullptr);
    EXPECT_TRUE(waitUntil([&] {
        // The page is deleted later through a posted event, and nested event processing may leave
        // such deletions waiting. Sending them explicitly lets the pointer turn null while the
        // test is still running.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return rig.page.isNull();
    }));
    EXPECT_FALSE(rig.container.read(reconditionNotifierProvider).isAlive());
}

// The catalogue download of a phase can be cancelled from the screen while it runs; the button is
// there only then.
TEST(ReconditionPageScreen, CancelDownloadShowsWhileADownloadRunsAndCancelsIt) {
    PageRig rig;
    ASSERT_TRUE(rig.page);
    auto* cancel = rig.child<ThemedTextButton>("reconditionCancelDownloadButton");
    ASSERT_TRUE(cancel);
    EXPECT_FALSE(cancel->isVisibleTo(rig.page));
    auto& downloads = rig.container.read(reconditionFirmwareDownloadsProvider);
    // Registers a download directly, with no phase running, so the button is shown to depend on
    // the registered download and not on the recondition state.
    const std::shared_ptr<CancelToken> download = downloads.begin();
    settle();
    ASSERT_TRUE(cancel->isVisibleTo(rig.page));
    EXPECT_EQ(cancel->params().text, QStringLiteral("Cancel download"));
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(download->isCancelled());
    // Cancelling only sets the token; the download counts as running until whoever began it ends
    // it, and the button goes after that.
    downloads.end(download);
    settle();
    EXPECT_FALSE(cancel->isVisibleTo(rig.page));
}

// A short window takes from the bottom gap, then from the round button, and nothing is left to
// scroll; a tall one keeps the button whole.
TEST(ReconditionPageScreen, FitsShortWindowsWithoutScrolling) {
    PageRig rig;
    ASSERT_TRUE(rig.page);
    // A found device makes the series selector visible, so the page has this extra row to fit in.
    rig.deliver(std::make_shared<DeviceScannedEvent>(pageDev(DeviceType::fx3)));
    auto* button = rig.child<CircularButton>("reconditionCircularButton");
    auto* scroll = rig.child<QScrollArea>("reconditionScroll");
    ASSERT_TRUE(button && scroll);
    // At 900 the button must have its full side; at 600 it has to be smaller, which shows that it
    // gave up space instead of making the page scroll.
    const struct {
        int height;
        bool fullButton;
    } cases[] = {{900, true}, {600, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        rig.page->setFixedSize(900, c.height);
        settle();
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "the content scrolls";
        EXPECT_EQ(button->width() == CircularButton::kFullSide, c.fullButton) << button->width();
        // Both sides must shrink together, or the round button would be distorted.
        EXPECT_EQ(button->width(), button->height());
        // The position is mapped into the page's coordinates, because the button sits inside the
        // scroll area. Containing the whole rectangle rules out a button that is cut off although
        // nothing scrolls.
        const QRect shown(button->mapTo(rig.page, QPoint(0, 0)), button->size());
        EXPECT_TRUE(rig.page->rect().contains(shown));
    }
}
