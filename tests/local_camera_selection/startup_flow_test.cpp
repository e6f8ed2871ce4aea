// The start-up flow, the hand-overs between the dialogs, the unhealthy-camera dialog and the help
// link, in a navigator of their own.
#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "core/di/core_providers.h"
#include "core/services/url_launcher.h"
#include "features/branding/di/branding_providers.h"
#include "features/local_camera/domain/events/local_camera_health_events.h"
#include "features/main_camera/presentation/providers/local_camera_startup_providers.h"
#include "features/main_camera/presentation/services/local_camera_selection_dialog_service.h"
#include "features/main_camera/presentation/widgets/camera_selection_button.h"
#include "features/main_camera/presentation/widgets/camera_selection_dialog.h"
#include "features/main_camera/presentation/widgets/local_camera_app_listener.h"
#include "features/main_camera/presentation/widgets/local_camera_unhealthy_dialog.h"
#include "features/main_camera/presentation/widgets/no_camera_dialog.h"
#include "presentation/widgets/buttons/action_button.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"
#include "presentation/widgets/common/kit_marks.h"
#include "selection_fixture.h"
#include "support/log_capture.h"

namespace zv::test {
namespace {

// Adds a window and a navigator to the selection fixture, so whole dialogs can be opened and
// counted. Members are built in order, so base exists before the navigator that takes it; the
// tasks come last and are therefore destroyed before the navigator.
struct FlowFixture : SelectionFixture {
    QWidget* base = new QWidget;
    RootNavigator navigator{base};

    void SetUp() override {
        // The base SetUp must run, as it registers the fakes that the dialogs read through the
        // container.
        SelectionFixture::SetUp();
        // The dialogs are laid out at this size, so the geometry and shortened names checked below
        // depend on it.
        navigator.resize(1188, 720);
        navigator.show();
    }
    // Starts the flow; its task runs on until the dialog it showed is closed.
    void startFlow(int preferenceWaitMs = 0) {
        // The task is kept so a test can ask whether the flow has ended. Starting another flow
        // replaces the stored task.
        flow_ = std::make_unique<QCoro::Task<void>>(
            LocalCameraSelectionDialogService::showAtStartupIfNeeded(base, &container, preferenceWaitMs));
        settle();
    }
    QStringList routes() const { return routeNames(navigator); }
    // Gives null both when no route is open and when the top panel is of another type, so
    // asserting on the result also checks which dialog is on top.
    template <class T>
    T* top() const {
        auto* route = navigator.topRoute();
        return route ? qobject_cast<T*>(route->panel()) : nullptr;
    }
    // A dialog of some other feature, opened over the camera dialogs.
    NavigatorRoute* pushForeign() {
        auto* panel = new QWidget;
        panel->setObjectName("foreign");
        panel->resize(100, 100);
        // The task from push() is kept for the rest of the test, because the route stays open
        // after this function returns.
        foreign_.push_back(std::make_unique<QCoro::Task<QVariant>>(navigator.push(panel)));
        return navigator.topRoute();
    }

    std::unique_ptr<QCoro::Task<void>> flow_;
    std::vector<std::unique_ptr<QCoro::Task<QVariant>>> foreign_;
};

// The flow picks its dialog from what discovery knows at that moment. A finished scan without
// cameras, or a failed one, leads to the no-camera dialog; cameras, or a scan still under way,
// lead to the selection dialog. The flow's task must then stay open until that dialog is popped.
TEST_F(FlowFixture, StartupBranchesOnTheScanResult) {
    struct Case {
        const char* name;
        bool watched;  // a finished scan is only there while someone watches discovery
        bool hold;
        QStringList devices;
        std::optional<QString> failure;
        QString dialog;
        bool failureLogged;
    };
    const Case cases[] = {
        {"loading", false, true, ScriptedDiscovery::cameras(2), {}, "camera-selection-dialog", false},
        {"cameras", true, false, ScriptedDiscovery::cameras(2), {}, "camera-selection-dialog", false},
        {"empty list", true, false, {}, {}, "no-camera-dialog", false},
        {"scan failure", true, false, {}, QStringLiteral("bus gone"), "no-camera-dialog", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture logs;
        // The script is complete before anyone watches, since watching starts the scan.
        discovery->hold = c.hold;
        discovery->devices = c.devices;
        discovery->failure = c.failure;
        // Empty in the loading case, so there the flow finds no finished scan to go by.
        std::optional<WatchToken> watch;
        if (c.watched) watch.emplace(scan().watch());
        settle();
        startFlow();
        EXPECT_EQ(routes(), QStringList{c.dialog});
        const auto failure = logs.find(QStringLiteral("Local camera discovery failed for selection dialog"));
        // An empty list is an ordinary result and is not logged as a failure.
        EXPECT_EQ(failure.has_value(), c.failureLogged);
        if (failure) {
            EXPECT_EQ(failure->tag, "CameraSelectionDialogService");
            EXPECT_EQ(failure->error, "Exception: bus gone");
        }
        EXPECT_TRUE(logs.find(QStringLiteral("Checking if local camera selection dialog should be shown")));
        if (c.hold) {
            auto* dialog = top<CameraSelectionDialog>();
            ASSERT_TRUE(dialog);
            EXPECT_TRUE(dialog->viewModel().isBusy);
            EXPECT_TRUE(dialog->findChild<QWidget*>("camera-selection-busy"));
            // Hold is cleared before the release, so that a scan following the released one is not
            // held too.
            discovery->hold = false;
            discovery->release();
            EXPECT_FALSE(dialog->viewModel().isBusy);
            // Two cameras still give eight cells, because the page is filled up with blanks.
            EXPECT_EQ(dialog->findChildren<CameraSelectionButton*>().size(), 8);
        }
        // The dialog is open, so the flow is still waiting; popping the route is what lets it
        // finish.
        EXPECT_FALSE(flow_->isReady());
        navigator.pop(navigator.topRoute());
        ASSERT_TRUE(waitUntil([&] { return flow_->isReady(); }));
        // Ends the watch before the next case, so its scan starts with that case's own script.
        watch.reset();
        settle();
    }
}

// Covers two ways for the flow to end without a dialog: the user's stored choice, and an exception
// while the selection state is being built. The second is caught and logged inside the flow, so
// awaiting it does not throw.
TEST_F(FlowFixture, DontShowAgainSkipsTheFlowAndAFailingFlowIsLogged) {
    auto memory = std::make_shared<InMemoryPreferenceStore>();
    // Stored before the notifier first reads it, as false under the "show" key means the dialog is
    // off.
    memory->setBool("show_camera_selection_dialog", false);
    prefs = memory;
    {
        // This capture ends with the block, so the one below holds just the records of the failing
        // flow.
        LogCapture logs;
        startFlow(50);  // the preference is read while the flow waits for it
        ASSERT_TRUE(waitUntil([&] { return flow_->isReady(); }));
        EXPECT_TRUE(routes().isEmpty());
        const auto skipped =
            logs.find(QStringLiteral("Local camera selection dialog disabled by user preference"));
        ASSERT_TRUE(skipped);
        EXPECT_EQ(skipped->level, LogLevel::info);
        EXPECT_EQ(skipped->tag, "CameraSelectionDialogService");
        // The preference is checked before discovery is touched, so a switched-off dialog causes
        // no scan.
        EXPECT_EQ(discovery->calls, 0);
    }
    // A second container whose selection provider throws while it is built, so the flow fails at
    // its first use of the selection state.
    ProviderContainer broken;
    broken.overrideFactory<LocalCameraSelectionDialogNotifier>(
        localCameraSelectionDialogProvider,
        [](ProviderContainer&) -> std::shared_ptr<LocalCameraSelectionDialogNotifier> {
            throw StateError("no selection state");
        });
    LogCapture logs;
    await(LocalCameraSelectionDialogService::showAtStartupIfNeeded(base, &broken, 0));
    const auto failure = logs.find(QStringLiteral("Error showing local camera selection dialog at startup"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->error, "Bad state: no selection state");
    EXPECT_TRUE(routes().isEmpty());
}

// The wait must end with the window it belongs to. With a limit of 60,000 ms and no event loop
// running, neither the timeout nor the preference can end it here.
TEST_F(FlowFixture, AWindowClosedWhileTheFlowWaitsForThePreferenceEndsTheFlowAtOnce) {
    // A child of its own, so the test can delete it while base and the navigator live on.
    auto* context = new QWidget(base);
    auto flow = LocalCameraSelectionDialogService::showAtStartupIfNeeded(context, &container, 60'000);
    // Checks that there is something to wait for; with the preference already read, the flow would
    // not be waiting at all.
    ASSERT_FALSE(selection().state().isPreferenceInitialized);
    EXPECT_FALSE(flow.isReady());
    // At exit no event loop runs any more: only the window's own end can end the wait.
    delete context;
    // Checked with no event processing in between, so the deletion itself must have finished the
    // task.
    EXPECT_TRUE(flow.isReady());
    settle();
    EXPECT_TRUE(routes().isEmpty());
    EXPECT_EQ(discovery->calls, 0);
}

// The checkbox and enableDialog() change the same setting. A click stores false at once, and
// enabling the dialog again stores true and also clears the box in the dialog that is still open.
TEST_F(FlowFixture, TheDialogsCheckboxSwitchesTheStartupDialogOff) {
    auto memory = std::make_shared<InMemoryPreferenceStore>();
    prefs = memory;
    discovery->devices = ScriptedDiscovery::cameras(3);
    startFlow();
    auto* dialog = top<CameraSelectionDialog>();
    ASSERT_TRUE(dialog);
    auto* box = dialog->findChild<KitCheckBox*>("camera-selection-dont-show-again");
    ASSERT_TRUE(box);
    QTest::mouseClick(box, Qt::LeftButton);
    settle();
    EXPECT_EQ(memory->getBool("show_camera_selection_dialog"), false);
    EXPECT_TRUE(box->isChecked());
    await(LocalCameraSelectionDialogService::enableDialog(&container));
    EXPECT_EQ(memory->getBool("show_camera_selection_dialog"), true);
    EXPECT_FALSE(box->isChecked());
}

// The logo and "Don't show again" lie side by side, never one over the other: with the default
// logo and with a user's own SVG logo (the widest header), in the smallest window the program
// allows, which is also its size at start. The words toggle the choice as the box does.
TEST_F(FlowFixture, TheDontShowChoiceAndTheLogoLieSideBySide) {
    QTemporaryDir files;
    const QString logo = files.filePath("logo.svg");
    {
        // The block closes the file before the branding code reads it; the content might otherwise
        // not be on disk yet.
        QFile f(logo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"202\" height=\"26\"><rect width=\"202\" "
            "height=\"26\"/></svg>");
    }
    for (const bool ownLogo : {false, true}) {
        SCOPED_TRACE(ownLogo ? "own SVG logo" : "default logo");
        if (ownLogo) {
            // Awaited before the dialog opens, so the dialog is built with the new logo.
            ASSERT_TRUE(
                await(container.read(brandingProvider).updateLogo(logo, std::nullopt, LogoMode::customSvg)));
        }
        discovery->devices = ScriptedDiscovery::cameras(3);
        startFlow();
        auto* dialog = top<CameraSelectionDialog>();
        ASSERT_TRUE(dialog);
        settle();
        auto* logoView = dialog->findChild<QWidget*>("logoWidget");
        auto* choice = dialog->findChild<QWidget*>("camera-selection-dont-show-row");
        auto* words = dialog->findChild<QLabel*>("camera-selection-dont-show-label");
        ASSERT_TRUE(logoView && choice && words);
        if (ownLogo) EXPECT_TRUE(logoView->findChild<QWidget*>("logoCustomSvg"));
        // Both rectangles are mapped to the dialog's coordinates; their own positions are relative
        // to different parents and could not be compared.
        const QRect logoRect(logoView->mapTo(dialog, QPoint(0, 0)), logoView->size());
        const QRect choiceRect(choice->mapTo(dialog, QPoint(0, 0)), choice->size());
        EXPECT_FALSE(logoRect.intersects(choiceRect));
        // Lying apart is not enough: a logo pushed over the edge of the dialog would pass the
        // check above.
        EXPECT_TRUE(QRect(QPoint(0, 0), dialog->size()).contains(logoRect));
        EXPECT_GE(words->width(), words->sizeHint().width()) << "the words are not cut";
        // What a pointer at the middle of the words reaches is the words themselves.
        EXPECT_EQ(dialog->childAt(words->mapTo(dialog, words->rect().center())), words);
        // The click goes to the label, yet the box must change.
        QTest::mouseClick(words, Qt::LeftButton);
        settle();
        EXPECT_TRUE(dialog->findChild<KitCheckBox*>("camera-selection-dont-show-again")->isChecked());
        // Undoes the click, because a stored "don't show again" would keep the second round's
        // dialog from opening.
        await(LocalCameraSelectionDialogService::enableDialog(&container));
        navigator.pop(navigator.topRoute());
        settle();
        // Drops the finished flow's task before the next round starts its own.
        flow_.reset();
    }
}

// Follows a user through paging, a failed selection and one that works. The dialog closes itself
// just for a selection made by a click in it that succeeds; a failure is shown inside, and a
// selection made elsewhere leaves it open.
TEST_F(FlowFixture, ChoosingACameraClosesTheDialogAndAFailureStaysInIt) {
    discovery->devices = ScriptedDiscovery::cameras(9);
    startFlow();
    auto* dialog = top<CameraSelectionDialog>();
    ASSERT_TRUE(dialog);
    settle();
    // Nine cameras: the title bar keeps its gap, the second page has one camera and seven blanks.
    EXPECT_TRUE(dialog->findChild<QWidget*>("camera-selection-next-page")->isVisible());
    // On the first page there is nothing to go back to, so that button is hidden.
    EXPECT_FALSE(dialog->findChild<QWidget*>("camera-selection-previous-page")->isVisible());
    QTest::mouseClick(dialog->findChild<QWidget*>("camera-selection-next-page"), Qt::LeftButton);
    settle();
    // Fetched after the page change, so these are the second page's cells.
    auto buttons = dialog->findChildren<CameraSelectionButton*>();
    ASSERT_EQ(buttons.size(), 8);
    int disabled = 0;
    // Nine cameras leave one on the second page, so 8 - 1 = 7 cells are disabled.
    for (auto* b : buttons) disabled += b->state() == CameraButtonState::disabled ? 1 : 0;
    EXPECT_EQ(disabled, 7);
    EXPECT_TRUE(dialog->findChild<QWidget*>("camera-selection-previous-page")->isVisible());
    EXPECT_FALSE(dialog->findChild<QWidget*>("camera-selection-next-page")->isVisible());

    mainCamera->throwText = QStringLiteral("open failed");
    CameraSelectionButton* camera8 = nullptr;
    // Found by title instead of position, so the test does not rely on the order of the children.
    for (auto* b : buttons) {
        if (b->title() == "CAM-8") camera8 = b;
    }
    ASSERT_TRUE(camera8);
    QTest::mouseClick(camera8, Qt::LeftButton);
    settle();
    EXPECT_EQ(routes(), QStringList{"camera-selection-dialog"});
    auto* error = dialog->findChild<QWidget*>("camera-selection-error");
    ASSERT_TRUE(error);
    // A failed selection appears under the same heading as a failed discovery, followed by the
    // exception's text.
    EXPECT_TRUE(
        error->findChild<QLabel*>()->text().startsWith("Error discovering cameras: Exception: open failed"));

    // The error stays until the next selection; one that works closes the dialog.
    LocalCameraSelectionDialogNotifier& s = selection();
    mainCamera->throwText.reset();
    mainCamera->outcome = [](const QString& id, MainCameraState& state) {
        state.status = MainCameraSelectionStatus::selected;
        state.id = id;
    };
    // Goes straight to the notifier, as another part of the program might, and not through a card.
    auto selecting = s.selectLocalDevice("/dev/video8");
    EXPECT_TRUE(await(std::move(selecting)));
    settle();
    dialog = top<CameraSelectionDialog>();
    ASSERT_TRUE(dialog);  // selected from outside: the dialog stays and marks the camera
    // Still the second page, so this click lands on its one camera. Unlike the call above it comes
    // from the dialog, and so it closes it.
    QTest::mouseClick(dialog->findChildren<CameraSelectionButton*>().first(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return flow_->isReady(); }));
    EXPECT_TRUE(routes().isEmpty());
    EXPECT_EQ(mainCamera->selected.last(), "/dev/video8");
}

// Cameras of one model differ only at the end of their names: a card too narrow for a name keeps
// both ends and drops the middle, and a hover shows the whole name.
TEST_F(FlowFixture, CardsOfOneModelStayDistinctAndAHoverShowsTheWholeName) {
    // The last name begins with the whole first name, so cutting the end off would make these two
    // hard to tell apart.
    const QStringList names{"HZA-AR0144-C-52716", "HZA-AR0144-C-8047D",
                            "HZA-AR0144-C-1C3A2", "HZA-AR0144-C-6F0B9",
                            "HZA-AR0144-C-A2E41", "HZA-AR0144-C-52716-ENGINEERING-SAMPLE"};
    discovery->devices.clear();
    for (int i = 0; i < names.size(); ++i)
        discovery->devices << QStringLiteral("%1 (/dev/video%2)").arg(names[i]).arg(i * 2);
    startFlow();
    auto* dialog = top<CameraSelectionDialog>();
    ASSERT_TRUE(dialog);
    settle();

    QStringList shown;
    QString shownLong;
    int placeholders = 0;
    // Walks over all eight cells, and collects the shown text from those that hold a camera.
    for (auto* card : dialog->findChildren<CameraSelectionButton*>()) {
        // A card with a camera has the tooltip as its parent widget; for a blank cell the cast
        // gives null.
        auto* tip = qobject_cast<CustomHoverTooltip*>(card->parentWidget());
        if (card->state() == CameraButtonState::disabled) {
            ++placeholders;
            EXPECT_EQ(tip, nullptr) << "a blank cell has nothing to tell";
            continue;
        }
        SCOPED_TRACE(card->title().toStdString());
        // The text as drawn, which may be shortened, while title() keeps the full name.
        const QString text = card->shownTitle();
        shown << text;
        if (card->title() == names.last()) shownLong = text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("HZA"))) << text.toStdString();
        // The last two characters must survive: "16" for the first name and "LE" for the long one.
        EXPECT_TRUE(text.endsWith(card->title().right(2)))
            << "the end that tells them apart: " << text.toStdString();
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->params().message, card->title());
        // The event is sent straight to the tooltip, so the test does not depend on where the real
        // pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), tip->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(tip, &enter);
        // Fatal, because the bubble is read on the next line.
        ASSERT_TRUE(tip->isBubbleShown());
        EXPECT_EQ(tip->bubble()->text(), card->title());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(tip, &leave);
        EXPECT_FALSE(tip->isBubbleShown());
    }
    // Six cameras on a page of eight leave two blanks.
    EXPECT_EQ(placeholders, 2);
    ASSERT_EQ(shown.size(), names.size());
    // A set drops duplicates, so an equal size means that no two texts are the same.
    EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), names.size()) << "no two cards read alike";
    EXPECT_TRUE(shownLong.contains(QChar(0x2026)))
        << "the long name is shortened: " << shownLong.toStdString();

    navigator.pop(navigator.topRoute());
    ASSERT_TRUE(waitUntil([&] { return flow_->isReady(); }));
}

// When the camera list turns empty or fills again, the open camera dialog closes its own route and
// opens the other kind. That route may lie under a foreign dialog, so closing whatever is on top
// would be wrong. Repeated scans must not cause a second hand-over.
TEST_F(FlowFixture, HandOversCloseTheirOwnRouteOnceAndLeaveOthersOpen) {
    // Keeps the first scan open, so the flow starts with the selection dialog and the empty result
    // arrives later.
    discovery->hold = true;
    startFlow();
    ASSERT_TRUE(top<CameraSelectionDialog>());
    // Covers the selection dialog, which is therefore not on top when it has to close.
    pushForeign();
    discovery->hold = false;
    discovery->devices = {};
    discovery->release();
    ASSERT_TRUE(waitUntil([&] {
        // The lower route has gone, the foreign one is untouched, and the new dialog lies on top.
        return routes() == QStringList{"foreign", "no-camera-dialog"};
    })) << routes().join(",").toStdString();
    // The flow's dialog is gone, so the flow has ended.
    EXPECT_TRUE(waitUntil([&] { return flow_->isReady(); }));

    // The no-camera dialog refreshes once shown and keeps discovery polling.
    EXPECT_GE(scan().watcherCount(), 1);
    // A second foreign dialog now covers the no-camera dialog, for the same check in the other
    // direction.
    pushForeign();
    discovery->devices = ScriptedDiscovery::cameras(1);
    scan().invalidate();
    scan().invalidate();  // two scans report cameras before the dialog is gone
    settle();
    ASSERT_TRUE(waitUntil([&] {
        // Both foreign dialogs are left, and the selection dialog has taken the place of the
        // no-camera one.
        return routes() == QStringList{"foreign", "foreign", "camera-selection-dialog"};
    })) << routes().join(",").toStdString();

    // And back: one no-camera dialog however often the list comes back empty.
    discovery->devices = {};
    scan().invalidate();
    scan().invalidate();
    settle();
    ASSERT_TRUE(waitUntil([&] {
        return routes() == QStringList{"foreign", "foreign", "no-camera-dialog"};
    })) << routes().join(",").toStdString();
    // The wait above stops at the first match, so a second dialog arriving late would go unseen
    // without this extra time.
    settle(20);
    EXPECT_EQ(routes(), (QStringList{"foreign", "foreign", "no-camera-dialog"}));
}

// A dialog the user has dismissed must not react to the next scan. An empty list would otherwise
// make it open the no-camera dialog after it was closed.
TEST_F(FlowFixture, ADialogClosedByAPressOutsideHandsOverNothing) {
    discovery->devices = ScriptedDiscovery::cameras(1);
    auto shown = CameraSelectionDialog::show(&container, base);
    settle();
    ASSERT_TRUE(top<CameraSelectionDialog>());
    // Dismisses the route directly, without a simulated press on the area around the dialog.
    ASSERT_TRUE(navigator.topRoute()->maybeDismiss());
    // The closed dialog still exists until the event loop deletes it, and still hears the scan.
    discovery->devices = {};
    scan().invalidate();
    settle();
    EXPECT_TRUE(routes().isEmpty()) << routes().join(",").toStdString();
    // The task from show() ends with the dismissal as well, so its caller is not left waiting.
    EXPECT_TRUE(shown.isReady());
}

// Records the address before it throws or answers, so a failed launch can be checked too. A set
// throw takes precedence over the answer.
class ScriptedUrlLauncher final : public UrlLauncher {
public:
    bool answer = false;
    bool throws = false;
    QList<QUrl> asked;
    bool launch(const QUrl& url) override {
        asked << url;
        if (throws) throw PlatformException("LAUNCH", QStringLiteral("no browser"));
        return answer;
    }
};

// Clicks the link three times: the launcher first refuses, then throws, then succeeds. A refusal
// is logged as information and an exception as an error, and in neither case does the dialog
// close.
TEST_F(FlowFixture, HelpLinkLogsARefusalOrAFailureAndTheDialogStays) {
    auto launcher = std::make_shared<ScriptedUrlLauncher>();
    container.overrideWith<UrlLauncher>(urlLauncherProvider, launcher);
    auto memory = std::make_shared<InMemoryPreferenceStore>();
    // The link takes its target from this preference, so it is stored before the dialog opens.
    memory->setString("camera_help_page_url", "http://127.0.0.1:9/help");
    prefs = memory;
    auto shown = NoCameraDialog::show(&container, base);
    settle();
    auto* dialog = top<NoCameraDialog>();
    ASSERT_TRUE(dialog);
    auto* link = dialog->findChild<QLabel*>("no-camera-help-link");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->text(), "Need help?");

    LogCapture logs;
    QTest::mouseClick(link, Qt::LeftButton);
    // Fatal, because the first entry is read on the next line.
    ASSERT_EQ(launcher->asked.size(), 1);
    EXPECT_EQ(launcher->asked[0], QUrl("http://127.0.0.1:9/help"));
    const auto refused = logs.find(QStringLiteral("Could not launch http://127.0.0.1:9/help"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->level, LogLevel::info);
    EXPECT_EQ(refused->tag, "NoCameraDialog");

    launcher->throws = true;
    QTest::mouseClick(link, Qt::LeftButton);
    const auto failed = logs.find(QStringLiteral("Error launching help URL"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->level, LogLevel::error);
    EXPECT_EQ(failed->error, "PlatformException(LAUNCH, no browser, null, null)");
    EXPECT_EQ(routes(), QStringList{"no-camera-dialog"});

    launcher->throws = false;
    launcher->answer = true;
    // A new capture is needed, because the first one already holds the refusal message looked for
    // here.
    LogCapture quiet;
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_FALSE(quiet.find(QStringLiteral("Could not launch http://127.0.0.1:9/help")));
    QTest::mouseClick(dialog->findChild<QWidget*>("no-camera-close"), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return shown.isReady(); }));
}

// Checks two promises of the listener. The start-up dialog is launched once, a delay after the
// listener is first shown, and not again when it is hidden and shown. An unhealthy-camera event
// opens a dialog unless one is already open, in which case the event is dropped and not queued.
TEST_F(FlowFixture, ListenerRunsTheStartupOnceAfterItsDelayAndOneUnhealthyDialogAtATime) {
    // A short delay keeps the test quick but still leaves time for the preference to be read.
    container.overrideWith<const std::chrono::milliseconds>(
        localCameraStartupDialogDelayProvider, std::make_shared<const std::chrono::milliseconds>(30));
    int startups = 0;
    // The stored choice is read during the delay: the start-up flow would not wait for it.
    bool preferenceReadBeforeStartup = false;
    // Replaces the start-up dialog with a counter, so no dialog of that kind gets into the route
    // list checked below.
    container.overrideWith<const LocalCameraStartupDialogLauncher>(
        localCameraStartupDialogLauncherProvider,
        std::make_shared<const LocalCameraStartupDialogLauncher>(LocalCameraStartupDialogLauncher{
            [&startups, &preferenceReadBeforeStartup](QWidget*, ProviderContainer& c) -> QCoro::Task<void> {
                ++startups;
                // Noted inside the launcher, because by the time the test looks the preference
                // could have been read anyway.
                preferenceReadBeforeStartup =
                    c.read(localCameraSelectionDialogProvider).state().isPreferenceInitialized;
                co_return;
            }}));
    // Real dialogs, counted.
    QStringList shownFor;
    // Records the name, then opens the real dialog, so its text and its OK button can be tested.
    container.overrideWith<const LocalCameraUnhealthyDialogLauncher>(
        localCameraUnhealthyDialogLauncherProvider,
        std::make_shared<const LocalCameraUnhealthyDialogLauncher>(
            LocalCameraUnhealthyDialogLauncher{[&shownFor](QWidget* context, QString name) {
                shownFor << name;
                return LocalCameraUnhealthyDialog::show(context, name);
            }}));

    auto* listener = new LocalCameraAppListener(container, new QWidget);
    auto* home = new QWidget(base);
    // From here the listener belongs to home, so deleting home at the end removes it too.
    listener->setParent(home);
    // Building the listener must not launch anything; the delay starts when it is shown.
    EXPECT_EQ(startups, 0);
    home->show();
    listener->show();
    ASSERT_TRUE(waitUntil([&] { return startups == 1; }));
    EXPECT_TRUE(preferenceReadBeforeStartup);
    settle(20);
    // Showing it a second time is what a window being restored would cause.
    listener->hide();
    listener->show();
    settle(20);
    EXPECT_EQ(startups, 1);

    // Builds the event for a camera name; the other details are the same for both cameras.
    auto released = [](const QString& name) {
        return std::make_shared<const LocalCameraUnhealthyReleasedEvent>(
            LocalCameraHealthDetails{"cam", name, "/dev/video0", name, "main-/dev/video0", "getHeaderVersion",
                                     "Future not completed"});
    };
    auto& bus = container.read(eventBusProvider);
    bus.publish(released("HZC-AR0234-C"));
    // Arrives while the first dialog is open, so it must open no dialog of its own.
    bus.publish(released("AP1302-AR0830-C"));
    settle();
    EXPECT_EQ(shownFor, QStringList{"HZC-AR0234-C"});
    ASSERT_EQ(routes(), QStringList{"local-camera-unhealthy-dialog"});
    auto* message = top<LocalCameraUnhealthyDialog>()->findChild<QLabel*>("local-camera-unhealthy-message");
    EXPECT_EQ(message->text(),
              "HZC-AR0234-C stopped responding and was released.\n"
              "Please unplug and reconnect the camera, then select it again.");
    // This flag is what the second event ran into; it must stay set until the dialog has closed.
    EXPECT_TRUE(listener->isUnhealthyDialogShowing());

    QTest::mouseClick(top<LocalCameraUnhealthyDialog>()->findChild<QWidget*>("local-camera-unhealthy-ok"),
                      Qt::LeftButton);
    // Waits for the flag to clear before publishing again, since an event sent earlier would be
    // dropped like the one above.
    ASSERT_TRUE(waitUntil([&] { return !listener->isUnhealthyDialogShowing(); }));
    bus.publish(released("AP1302-AR0830-C"));
    // Two in total, not three: the event dropped earlier has not come back.
    ASSERT_TRUE(waitUntil([&] { return shownFor.size() == 2; }));
    EXPECT_EQ(shownFor.last(), "AP1302-AR0830-C");
    // Deletes the listener with its parent while the container it was given still exists.
    delete home;
}

}  // namespace
}  // namespace zv::test
