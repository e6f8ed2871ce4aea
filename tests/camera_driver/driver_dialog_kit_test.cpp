/*
 * Drives the building blocks of the driver dialogs as real widgets: a log view fed line by line,
 * info rows with coloured values, a modal frame and a reboot prompt. The widget tests build their
 * subject directly, while the route tests push theirs onto a navigator inside a shown window.
 * Tests let the event loop run after simulated input, because results arrive through it. The
 * reboot tests swap in a scripted service, so failures and retries can be played through without
 * touching the machine.
 */
#include <QBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "core/async/async.h"
#include "core/events/event_bus.h"
#include "features/camera_driver/domain/events/driver_installation_events.h"
#include "features/camera_driver/domain/exceptions/driver_installer_exceptions.h"
#include "features/camera_driver/domain/services/system_reboot_service.h"
#include "features/camera_driver/presentation/widgets/driver_installation_dialog_frame.h"
#include "features/camera_driver/presentation/widgets/driver_installation_info_row.h"
#include "features/camera_driver/presentation/widgets/driver_installation_log_view.h"
#include "features/camera_driver/presentation/widgets/driver_reboot_prompt_dialog.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/widgets/buttons/action_button.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "support/test_support.h"

namespace zv {
namespace {

// Handed over on each setLog call, running or not: while the view runs its title reads "Installing
// driver", and this title and colour take over once the flag is false.
const DriverInstallationLogStoppedLook kKitSucceeded{
    QStringLiteral("Installation succeeded"), QStringLiteral("Export the log if needed."),
    QStringLiteral("check_circle"), DriverDialogColors::passed};

QList<DriverInstallerLogEntry> kitLines(int count, const QString& prefix = QStringLiteral("line")) {
    QList<DriverInstallerLogEntry> out;
    for (int i = 1; i <= count; ++i)
        out << driverInstallerStdoutEntry(QStringLiteral("%1 %2").arg(prefix).arg(i));
    return out;
}

// A null widget, or one without a route, counts as closed. That lets callers pass a QPointer whose
// dialog may already be deleted.
bool kitRouteOpen(QWidget* w) {
    NavigatorRoute* route = w ? NavigatorRoute::of(w) : nullptr;
    return route && route->isOpen();
}

// On a null widget the assertion leaves just this helper; the calling test goes on with the
// failure recorded.
void kitClick(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    test::settle();
}

TEST(DriverDialogKitLogView, WaitsForOutputThenAppendsEveryLineAndStaysAtTheEnd) {
    DriverInstallationLogView view(true, {}, kKitSucceeded);
    view.resize(620, 400);
    view.show();
    EXPECT_EQ(view.logText()->toPlainText(), "Waiting for installer output...");
    EXPECT_EQ(view.statusTitle()->text(), "Installing driver");
    EXPECT_EQ(view.statusMessage()->text(), "Preparing the verified package and running the installer.");

    QList<DriverInstallerLogEntry> lines = {driverInstallerStderrEntry(QStringLiteral("<b>not bold</b>"))};
    view.setLog(true, lines, kKitSucceeded);
    EXPECT_EQ(view.logText()->toPlainText(), "[error] <b>not bold</b>") << "the first line replaces the wait";

    // One line at a time, as an installer prints: appended, never rebuilt, always scrolled to the end.
    const int rebuildsBefore = view.rebuildCount();
    for (const DriverInstallerLogEntry& e : kitLines(120)) {
        // The view gets the whole list again, longer by one entry, and has to work out itself that
        // the earlier part is already shown.
        lines << e;
        view.setLog(true, lines, kKitSucceeded);
        test::settle(2);
        QScrollBar* bar = view.logText()->verticalScrollBar();
        ASSERT_EQ(bar->value(), bar->maximum()) << "after " << e.message.toStdString();
    }
    // Without overflow the maximum would be 0 and the scroll checks in the loop would pass without
    // proving anything.
    EXPECT_GT(view.logText()->verticalScrollBar()->maximum(), 0) << "more lines than fit";
    EXPECT_EQ(view.rebuildCount(), rebuildsBefore);
    // One error line plus 120 numbered lines make 121 blocks, so the waiting text left no block
    // behind.
    EXPECT_EQ(view.logText()->document()->blockCount(), 121);
    EXPECT_TRUE(view.logText()->toPlainText().endsWith("[info] line 120"));

    // Scrolled up by the user: the next line still brings the end into view.
    view.logText()->verticalScrollBar()->setValue(0);
    lines << driverInstallerStdoutEntry(QStringLiteral("line 121"));
    view.setLog(true, lines, kKitSucceeded);
    test::settle(2);
    EXPECT_EQ(view.logText()->verticalScrollBar()->value(), view.logText()->verticalScrollBar()->maximum());

    // The oldest line dropped: what is shown no longer continues, so it is rebuilt from the list.
    view.logText()->verticalScrollBar()->setValue(0);
    lines.removeFirst();
    lines << driverInstallerStdoutEntry(QStringLiteral("newest"));
    view.setLog(false, lines, kKitSucceeded);
    test::settle(2);
    EXPECT_EQ(view.rebuildCount(), rebuildsBefore + 1);
    EXPECT_EQ(view.logText()->verticalScrollBar()->value(), view.logText()->verticalScrollBar()->maximum())
        << "a rebuilt log shows its end too";
    EXPECT_TRUE(view.logText()->toPlainText().startsWith("[info] line 1\n"));
    EXPECT_FALSE(view.logText()->toPlainText().contains("not bold"));
    EXPECT_EQ(view.statusTitle()->text(), "Installation succeeded");
    EXPECT_EQ(view.statusColor(), DriverDialogColors::passed);

    view.setLog(false, {}, kKitSucceeded);
    EXPECT_EQ(view.logText()->toPlainText(), "Waiting for installer output...")
        << "a new install's empty log";
}

TEST(DriverDialogKitRows, ShowRegistryTextsAsTypedAndColourAvailability) {
    // The last argument is the label's width, checked below; the value looks like an HTML tag, so
    // automatic rich-text detection would not show it as typed.
    DriverInstallationInfoRow row(QStringLiteral("Kernel"), QStringLiteral("<img src=x>"), 86);
    EXPECT_EQ(row.valueView()->textFormat(), Qt::PlainText);
    EXPECT_EQ(row.labelView()->textFormat(), Qt::PlainText);
    EXPECT_EQ(row.valueView()->text(), "<img src=x>");
    EXPECT_EQ(row.valueColor(), DriverDialogColors::plainValue) << "plain values are grey";
    EXPECT_EQ(row.labelView()->width(), 86);

    // The boolean chooses the colour: true gives passed here, false gives failed after set()
    // below.
    DriverInstallationAvailabilitySummary summary(QStringLiteral("Available"), QStringLiteral("<i>ok</i>"),
                                                  true);
    EXPECT_EQ(summary.row()->labelView()->text(), "Install availability");
    EXPECT_EQ(summary.row()->valueColor(), DriverDialogColors::passed);
    EXPECT_EQ(summary.messageView()->textFormat(), Qt::PlainText);
    summary.set(QStringLiteral("Unavailable"), QStringLiteral("No release."), false);
    EXPECT_EQ(summary.row()->valueView()->text(), "Unavailable");
    EXPECT_EQ(summary.row()->valueColor(), DriverDialogColors::failed);
    EXPECT_TRUE(summary.messageView()->styleSheet().contains(DriverDialogColors::failed.name()));
}

// Gives the route tests a shown window, wide enough at 1000 pixels that a point near its corner
// lies outside a dialog with a content size of 570.
class DriverDialogKitRouteTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1000, 760);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new RootNavigator(new QWidget);
        layout->addWidget(navigator);
        window.show();
    }
    QWidget window;
    // Not deleted here: adding it to the layout made it a child of window, which destroys it.
    RootNavigator* navigator = nullptr;
};

TEST_F(DriverDialogKitRouteTest, ABusyDialogRefusesTheCloseButtonEscapeAndAPressOutside) {
    // The title needs its close callback before the frame exists, so the callback looks the frame
    // up through this shared holder, filled in once the frame is built. The QPointer turns null if
    // the frame is deleted, so a late call does nothing.
    auto guard = std::make_shared<QPointer<DriverInstallationDialogFrame>>();
    auto* realTitle = new DriverInstallationDialogTitle(
        QStringLiteral("Online NVIDIA Camera Driver"), QStringLiteral("nvidia-icon"), true,
        [guard] {
            if (*guard) (*guard)->closeDialog();
        },
        QStringLiteral("kitClose"));
    auto* frame = new DriverInstallationDialogFrame(realTitle, new QLabel(QStringLiteral("body")),
                                                    DriverDialogContentSize(570));
    *guard = frame;
    (void)DriverInstallationDialogFrame::push(navigator, frame);
    test::settle();
    ASSERT_TRUE(kitRouteOpen(frame));

    EXPECT_FALSE(realTitle->closeButton()->isEnabled());
    kitClick(realTitle->closeButton());
    QTest::keyClick(frame, Qt::Key_Escape);
    // The route is pressed in its own coordinates; (5, 5) is near its top left corner, away from
    // the dialog.
    NavigatorRoute* route = NavigatorRoute::of(frame);
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
    test::settle();
    EXPECT_TRUE(kitRouteOpen(frame)) << "busy: no way out";

    // Ending the busy state brings back the close button alone; Escape and an outside press stay
    // without effect.
    realTitle->setBusy(false);
    QTest::keyClick(frame, Qt::Key_Escape);
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
    test::settle();
    EXPECT_TRUE(kitRouteOpen(frame)) << "neither Escape nor a press outside closes a driver dialog";
    kitClick(realTitle->closeButton());
    EXPECT_FALSE(*guard && kitRouteOpen(*guard));
}

// Reboots after a pause, failing with the next queued message while there is one.
class ScriptedRebootService : public SystemRebootService {
public:
    // The call is counted before the pause, so failed attempts count too. The 30 ms keep the
    // rebooting state visible long enough to check it, and a failure is used up when thrown: with
    // one queued, the first call fails and the second succeeds.
    QCoro::Task<> reboot() override {
        ++calls;
        co_await delay(30);
        if (!failures.isEmpty()) throw SystemRebootException(failures.takeFirst());
    }
    QStringList failures;
    int calls = 0;
};

TEST_F(DriverDialogKitRouteTest, ARebootFailureStaysInThePromptAndARetryClearsItFirst) {
    ScriptedRebootService service;
    service.failures << QStringLiteral("Could not start system reboot.\nsudo -n reboot: exit 1");
    EventBus bus;
    QStringList events;
    // A failure adds two entries, its type name and then its reason, so one list shows order and
    // content together.
    bus.on<DriverInstallationEvent>(&window, [&](std::shared_ptr<const DriverInstallationEvent> e) {
        events << e->typeName();
        if (auto failed = std::dynamic_pointer_cast<const DriverRebootFailedEvent>(e))
            events << failed->reason();
    });
    QPointer<DriverRebootPromptDialog> prompt = DriverRebootPromptDialog::open(navigator, &bus, service);
    ASSERT_TRUE(prompt);
    test::settle();
    EXPECT_FALSE(prompt->errorLabel()->isVisible());

    kitClick(prompt->rebootButton());
    EXPECT_TRUE(prompt->isRebooting());
    EXPECT_EQ(prompt->rebootButton()->text(), "Rebooting");
    EXPECT_FALSE(prompt->laterButton()->isEnabled());
    EXPECT_FALSE(prompt->rebootButton()->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return !prompt->isRebooting(); }));
    EXPECT_TRUE(kitRouteOpen(prompt));
    EXPECT_EQ(prompt->errorLabel()->text(),
              "Failed to reboot: Could not start system reboot.\nsudo -n reboot: exit 1");
    EXPECT_EQ(prompt->errorLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(prompt->laterButton()->isEnabled());
    EXPECT_TRUE(prompt->rebootButton()->isEnabled());
    EXPECT_EQ(prompt->rebootButton()->text(), "Reboot");

    // Looked at before any event runs: the reboot that now succeeds closes the prompt after 30 ms,
    // which a loaded machine may spend in a settle.
    QTest::mouseClick(prompt->rebootButton(), Qt::LeftButton, {}, prompt->rebootButton()->rect().center());
    ASSERT_TRUE(prompt);
    EXPECT_FALSE(prompt->errorText().has_value()) << "a second Reboot clears the error first";
    EXPECT_FALSE(prompt->errorLabel()->isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return !prompt || !kitRouteOpen(prompt); }));
    test::settle();
    EXPECT_EQ(service.calls, 2);
    // Success publishes no event of its own: two requests and one failure with its reason make the
    // four entries.
    EXPECT_EQ(events, (QStringList{"DriverRebootRequestedEvent", "DriverRebootFailedEvent",
                                   "Could not start system reboot.\nsudo -n reboot: exit 1",
                                   "DriverRebootRequestedEvent"}));
}

TEST_F(DriverDialogKitRouteTest, LaterClosesThePromptWithoutRebooting) {
    ScriptedRebootService service;
    EventBus bus;
    QPointer<DriverRebootPromptDialog> prompt = DriverRebootPromptDialog::open(navigator, &bus, service);
    ASSERT_TRUE(prompt);
    test::settle();
    QTest::keyClick(prompt, Qt::Key_Escape);
    test::settle();
    ASSERT_TRUE(kitRouteOpen(prompt)) << "Escape does not close the prompt";
    kitClick(prompt->laterButton());
    EXPECT_FALSE(prompt && kitRouteOpen(prompt));
    // Later must not reach the service, not even for an attempt that fails, since calls rises
    // before the outcome is known.
    EXPECT_EQ(service.calls, 0);
}

}  // namespace
}  // namespace zv
