/*
 * Drives the firmware update dialog from its question to its answer, with a scripted gateway in
 * place of the camera and a loopback peer in place of the catalogue. A test sets the gateway's
 * script first, opens the dialog, and calls its button callbacks or sends Escape. It then waits
 * for a title or message, because the update runs in coroutines. The outcome is read in four
 * places: the dialog's answer, the gateway's call log, the count of cleared selections and the
 * activity log. One plain test checks the wording of the question without opening a dialog.
 */
#include "features/firmware_management/presentation/widgets/firmware_update_dialog.h"

#include <memory>

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "core/config/maker_service_settings.h"
#include "core/di/core_providers.h"
#include "core/events/event_bus.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/firmware_management/data/services/guarded_firmware_main_preview_access.h"
#include "features/firmware_management/di/firmware_providers.h"
#include "features/firmware_management/domain/services/firmware_download_path_resolver.h"
#include "features/firmware_management/presentation/providers/firmware_management_user_event_log_bridge.h"
#include "features/firmware_management/presentation/widgets/firmware_list_dialog.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "firmware_test_support.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

// Holds one camera behind one handle and a window that parents the dialogs. Set-up replaces the
// repository inside the container, so the dialogs run their real update logic and only the SDK
// calls are faked.
class FirmwareUpdateDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test goes on without a
        // folder for its images.
        ASSERT_TRUE(dir.isValid());
        // The path must equal the one given to the camera below, or the resolver returns no handle
        // for it.
        rig.handles->handles = {{QStringLiteral("/dev/video0"), 1}};
        FirmwareUpdatePauses fast{0, 0, 0, 1, 0};
        // Built beside the rig's own repository: it shares the client and the handle table but
        // talks to the FlashGateway, so stops, flashes and resets land in gateway->log. The short
        // pauses replace the defaults that the rig's repository runs with.
        auto repository = std::make_shared<FirmwareRepositoryImpl>(*rig.api, *gateway, *rig.handles, nullptr,
                                                                   nullptr, fast);
        container.overrideWith<FirmwareRepository>(firmwareRepositoryProvider, repository);
        // Stands in for the main preview: it only counts how often the selection is cleared, which
        // is how the tests see that a camera was let go.
        container.read(guardedFirmwareMainPreviewAccessProvider).setSelectionClearer([this] { ++cleared; });
        bridge = container.readShared(firmwareManagementUserEventLogBridgeProvider);
        // The name equals the FlashGateway's default deviceName. When the two differ, the update
        // is refused with "The selected camera changed. Select it again."
        camera = cameraContext(QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"),
                               ZnCameraInterfaceType::usb);
        LocalCameraFormatEntity mjpg;
        mjpg.width = 640;
        mjpg.height = 480;
        mjpg.format = ZnImageFormat::mjpg;
        camera.formats = {mjpg};
        window.resize(900, 700);
        window.show();
    }
    // Catalogue downloads go below this home folder.
    void downloadInto(const QString& homePath) {
        // Must be called before the dialog opens. The lookup knows HOME alone and reports other
        // variables as unset, so the environment of the machine that runs the tests can't send
        // downloads elsewhere.
        container.overrideWith<const FirmwareDownloadPathResolver>(
            firmwareDownloadPathResolverProvider, std::make_shared<const FirmwareDownloadPathResolver>(
                                                      [homePath](const char* name) -> std::optional<QString> {
                                                          // Wrapping the name compares the text; two bare char
                                                          // pointers would compare addresses.
                                                          if (QByteArray(name) == "HOME") return homePath;
                                                          return std::nullopt;
                                                      }));
    }
    // Order matters: the bridge goes first, then the dialogs still open, and the container last,
    // so that what the deletions set off still meets live providers.
    void TearDown() override {
        bridge.reset();
        // A dialog's notifier unregisters from the exit clean-up, which the container ends.
        for (const QPointer<FirmwareUpdateDialog>& d : [this] {
                 // Collected before the first delete, because deleting changes the child list
                 // being walked. If one deletion takes another dialog with it, its QPointer turns
                 // null and the delete does nothing.
                 QList<QPointer<FirmwareUpdateDialog>> open;
                 for (auto* d : window.findChildren<FirmwareUpdateDialog*>()) open << d;
                 return open;
             }()) {
            delete d.data();
        }
        settle();
        container.disposeAll();
    }

    // Writes the same single line whatever the name, so s.bin says kind=uvc too. The gateway only
    // records the bytes, and the tests here tell images apart by file name.
    QString file(const QString& name) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("ZVFW1 kind=uvc version=3.0.0 mcu=none product=x\n");
        return path;
    }

    // Opens the dialog for a local image and returns it, or null when none appeared, so callers
    // assert the pointer first. Each call starts a fresh result, which stays unset until the
    // dialog answers.
    FirmwareUpdateDialog* open(FirmwareKind kind, std::optional<QString> uvcVersion = std::nullopt) {
        // Shared with the waiting coroutine: a dialog still open when the test ends answers only
        // after the fixture is gone, when its window closes.
        result = std::make_shared<std::optional<bool>>();
        // Captures nothing on purpose. A coroutine copies its parameters into its own frame, while
        // captures would live in this lambda object, which is gone before the dialog answers.
        auto run = [](ProviderContainer* c, QWidget* w, FirmwareLocalCameraContext cam, FirmwareKind k,
                      std::optional<QString> v, QString path,
                      std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<void> {
            auto shown = FirmwareUpdateDialog::show(*c, w, cam, k, v, std::nullopt, path);
            const bool r = co_await std::move(shown);
            *out = r;
        };
        // The returned task is dropped: the coroutine has already run up to its first wait and
        // carries on by itself. The image is named after the kind, u.img or s.bin, and that name
        // shows up in the question and in the gateway's log.
        run(&container, &window, camera, kind, uvcVersion,
            file(kind == FirmwareKind::uvc ? QStringLiteral("u.img") : QStringLiteral("s.bin")), result);
        settle();
        return window.findChild<FirmwareUpdateDialog*>(QStringLiteral("firmwareUpdateDialog"));
    }

    // Null when the dialog has no button of that name; a hidden button is still found, so
    // visibility has to be checked apart.
    ThemedTextButton* button(QWidget* dialog, const char* name) {
        return dialog->findChild<ThemedTextButton*>(QString::fromLatin1(name));
    }
    // Calls the button's callback directly instead of clicking, so it first asserts what a click
    // would need: a visible button with an action. A failed assertion leaves only this helper; the
    // test itself goes on with the failure recorded.
    void press(QWidget* dialog, const char* name) {
        ThemedTextButton* b = button(dialog, name);
        ASSERT_TRUE(b && b->isVisible()) << name;
        ASSERT_TRUE(b->params().onPressed) << name;
        b->params().onPressed();
    }
    // Reads the label rather than the view model, so the tests check what is on screen. The dialog
    // must still exist.
    QString title(QWidget* dialog) {
        return dialog->findChild<QLabel*>(QStringLiteral("firmwareUpdateTitle"))->text();
    }
    QString message(QWidget* dialog) {
        return dialog->findChild<QLabel*>(QStringLiteral("firmwareUpdateMessage"))->text();
    }
    // One "title | message" string per entry, oldest first.
    QStringList logLines() {
        QStringList lines;
        // The notifier lists the newest entry first; prepending turns that round, so a start comes
        // before its completion.
        for (const auto& e : container.read(userEventLogProvider).entries())
            lines.prepend(e.title + QStringLiteral(" | ") + e.message);
        return lines;
    }

    QTemporaryDir dir;
    // Supplies the peer, the client and the handle table. Its own gateway is not the one the
    // dialogs reach; the FlashGateway below is.
    CatalogueRig rig;
    std::shared_ptr<FlashGateway> gateway = std::make_shared<FlashGateway>();
    // Members are destroyed in reverse order: the window goes before the container, and the
    // container with its repository before the gateway and the rig, which that repository borrows.
    ProviderContainer container;
    std::shared_ptr<FirmwareManagementUserEventLogBridge> bridge;
    FirmwareLocalCameraContext camera;
    QWidget window;
    // Null until a dialog is opened, then an unset optional while it is up. Afterwards it holds
    // true for OK after a success and false for a cancel.
    std::shared_ptr<std::optional<bool>> result;
    // Counts calls of the selection clearer since the fixture was set up, or since a test put it
    // back to 0.
    int cleared = 0;
};

TEST(FirmwareUpdateConfirmation, NamesTheCameraAndFromToAndAsksTheSameVersionAsAReinstall) {
    const FirmwareArtifact v220{QStringLiteral("2.2.0")};
    // The leading blank is deliberate. Against a current version of "1.0.9 " the two are equal
    // only once both are trimmed, which gives "Reinstall 1.0.9?" without stray blanks.
    const FirmwareArtifact v109{QStringLiteral(" 1.0.9")};
    // A version of blanks counts as none: the row that uses it expects "the selected firmware",
    // just as its blank camera name becomes "The camera".
    const FirmwareArtifact blank{QStringLiteral(" ")};
    const QString cam = QStringLiteral("HZC-AR0234-C");
    struct Case {
        const char* name;
        QString camera;
        FirmwareKind kind;
        std::optional<QString> current;
        std::optional<FirmwareArtifact> artifact;
        std::optional<QString> file;
        QString message;
        QString detail;
        QString primary;
    };
    const QString update = QStringLiteral("Are you sure you want to update?");
    const QString yes = QStringLiteral("Yes, update Now!");
    const Case cases[] = {
        {"catalogue version",
         cam,
         FirmwareKind::uvc,
         "2.1.4",
         v220,
         {},
         update,
         "HZC-AR0234-C\nUVC firmware 2.1.4 → 2.2.0",
         yes},
        {"same version",
         cam,
         FirmwareKind::sensor,
         "1.0.9 ",
         v109,
         {},
         "Reinstall 1.0.9?",
         "HZC-AR0234-C already runs Sensor firmware 1.0.9.",
         "Yes, reinstall Now!"},
        {"unreadable current",
         cam,
         FirmwareKind::uvc,
         "N/A",
         v220,
         {},
         update,
         "HZC-AR0234-C\nUVC firmware N/A → 2.2.0",
         yes},
        // A file says nothing reliable about its version: never a reinstall.
        {"local file",
         cam,
         FirmwareKind::uvc,
         "2.1.4",
         {},
         "/tmp/fw/custom.img",
         update,
         "HZC-AR0234-C\nUVC firmware 2.1.4 → custom.img",
         yes},
        {"nothing known",
         " ",
         FirmwareKind::sensor,
         {},
         blank,
         {},
         update,
         "The camera\nSensor firmware N/A → the selected firmware",
         yes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto confirm =
            FirmwareUpdateConfirmation::describe(c.camera, c.kind, c.current, c.artifact, c.file);
        EXPECT_EQ(confirm.message, c.message);
        EXPECT_EQ(confirm.detail, c.detail);
        EXPECT_EQ(confirm.primaryLabel, c.primary);
        // The expected label doubles as the expected flag: only the same-version row has a label
        // other than the plain yes, so only there must isReinstall be true.
        EXPECT_EQ(confirm.isReinstall, c.primary != yes);
        // Only the confirmation carries them; the later states say nothing of it.
        FirmwareUpdateState initial;
        // A default state is the one that asks, so the view model has to pass the confirmation's
        // texts through unchanged.
        const auto vm = FirmwareUpdateDialogViewModel::fromState(false, c.kind, initial, confirm);
        EXPECT_EQ(vm.title, QStringLiteral("Are you sure?"));
        EXPECT_EQ(vm.message, c.message);
        EXPECT_EQ(vm.detail, c.detail);
        EXPECT_EQ(vm.primaryLabel, c.primary);
        FirmwareUpdateState running;
        running.status = FirmwareUpdateStatus::updating;
        EXPECT_TRUE(
            FirmwareUpdateDialogViewModel::fromState(false, c.kind, running, confirm).detail.isEmpty());
    }
}

TEST_F(FirmwareUpdateDialogTest, UvcUpdateEndsInCongratsAndOkClearsTheSelection) {
    FirmwareUpdateDialog* dialog = open(FirmwareKind::uvc, QStringLiteral("2.1.4"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(title(dialog), QStringLiteral("Are you sure?"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("firmwareUpdateConfirmDetail"))->text(),
              QStringLiteral("HZC-AR0234-C\nUVC firmware 2.1.4 → u.img"));
    // Yes stands out from Cancel.
    EXPECT_TRUE(button(dialog, "firmwareUpdateConfirmButton")->params().backgroundfillColor.has_value());
    EXPECT_NE(button(dialog, "firmwareUpdateConfirmButton")->currentBackgroundColor(),
              button(dialog, "firmwareUpdateCancelButton")->currentBackgroundColor());
    // Developer mode is off here, and the switch shows only with it on.
    EXPECT_FALSE(dialog->findChild<QCheckBox*>(QStringLiteral("firmwareUpdateTestModeSwitch"))->isVisible());
    press(dialog, "firmwareUpdateConfirmButton");
    ASSERT_TRUE(waitUntil([&] { return title(dialog) == QLatin1String("Congrats!"); }));
    EXPECT_EQ(message(dialog), QStringLiteral("Updated Successfully!\nPlease select the camera to refresh."));
    // Compared as a whole list, so order and absence count as well: the stream stops before the
    // flash, and nothing restarts it, resets the bridge or closes the camera afterwards.
    EXPECT_EQ(gateway->log, (QStringList{"stopStreaming", "flashUvc(3,u.img)"}));
    press(dialog, "firmwareUpdateOkButton");
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_TRUE(**result);
    // Matches the message above: the user was told to select the camera again, so OK has to drop
    // the old selection.
    EXPECT_EQ(cleared, 1);
    settle();
    // The log speaks of "the selected local file" and leaves out the file name, unlike the
    // question, which names u.img.
    EXPECT_EQ(logLines(),
              (QStringList{
                  "UVC firmware update started | HZC-AR0234-C started updating to the selected local file.",
                  "UVC firmware update completed | HZC-AR0234-C updated to the selected local file."}));
}

TEST_F(FirmwareUpdateDialogTest, BusyDialogOffersNothingAndShowsClampedProgress) {
    // Has to be set before the confirm, since the gateway reads its script when the flash begins.
    // The stream then stays open and the dialog stays busy until held is closed.
    gateway->holdFlash = true;
    // Beyond the range on purpose: 120 has to be shown as "100%".
    gateway->progress = {120};
    FirmwareUpdateDialog* dialog = open(FirmwareKind::uvc);
    ASSERT_TRUE(dialog);
    press(dialog, "firmwareUpdateConfirmButton");
    ASSERT_TRUE(waitUntil([&] { return message(dialog) == QLatin1String("100%"); }));
    EXPECT_EQ(title(dialog), QStringLiteral("Updating UVC Firmware"));
    EXPECT_FALSE(dialog->viewModel().mayClose);
    for (const char* name : {"firmwareUpdateConfirmButton", "firmwareUpdateRetryButton",
                             "firmwareUpdateOkButton", "firmwareUpdateCancelButton"}) {
        EXPECT_FALSE(button(dialog, name)->isVisible()) << name;
    }
    // The route itself must refuse too, so the dialog can't be dismissed past its missing buttons.
    EXPECT_FALSE(NavigatorRoute::of(dialog)->maybeDismiss());
    // Ending the stream without an error counts as a finished flash, even though the last value
    // was out of range.
    gateway->held.close();
    ASSERT_TRUE(waitUntil([&] { return title(dialog) == QLatin1String("Congrats!"); }));
}

// Escape answers as the dialog's last button would, and only while the dialog may close.
TEST_F(FirmwareUpdateDialogTest, EscapeCancelsTheQuestion) {
    FirmwareUpdateDialog* asked = open(FirmwareKind::uvc);
    ASSERT_TRUE(asked);
    QTest::keyClick(NavigatorRoute::of(asked), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_FALSE(**result);
    EXPECT_EQ(cleared, 0);
    // Not even stopStreaming was called: before the confirm the camera is left alone.
    EXPECT_TRUE(gateway->log.isEmpty());
}

TEST_F(FirmwareUpdateDialogTest, EscapeWaitsForTheFlashAndActsAsOkAfterASuccess) {
    gateway->holdFlash = true;
    FirmwareUpdateDialog* dialog = open(FirmwareKind::uvc);
    ASSERT_TRUE(dialog);
    press(dialog, "firmwareUpdateConfirmButton");
    ASSERT_TRUE(waitUntil([&] { return title(dialog) == QLatin1String("Updating UVC Firmware"); }));
    QTest::keyClick(NavigatorRoute::of(dialog), Qt::Key_Escape);
    // Gives the key press time to take effect; without it the check below could pass simply
    // because nothing had been handled yet.
    settle();
    EXPECT_FALSE(result->has_value()) << "a flash in progress keeps the dialog";
    gateway->held.close();
    ASSERT_TRUE(waitUntil([&] { return title(dialog) == QLatin1String("Congrats!"); }));
    // The same key now answers true and clears the selection, where it answered false and cleared
    // nothing at the question.
    QTest::keyClick(NavigatorRoute::of(dialog), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_TRUE(**result);
    EXPECT_EQ(cleared, 1) << "the restarted camera is selected anew, as after OK";
}

// A catalogue artifact that trickles would keep "Downloading firmware" up for as long as it
// trickles: the dialog offers Cancel, which ends the download, leaves nothing of it and closes.
TEST_F(FirmwareUpdateDialogTest, CancelWhileDownloadingEndsTheDownloadAndLeavesNothing) {
    QTemporaryDir home;
    downloadInto(home.path());
    // Fetched before the fault is set, to obtain a real catalogue artifact. The fault then covers
    // the paths under /files/, where it slows the download enough to be caught halfway.
    const auto detail = await(rig.api->getVersionDetail(QStringLiteral("HZC-AR0234-C"), FirmwareKind::uvc,
                                                        FirmwareChannel::stable, FirmwareMcuType::none,
                                                        QStringLiteral("2.2.0")));
    ASSERT_EQ(detail.items.size(), 1);
    fwpeer::Fault trickle{QStringLiteral("/files/*"), 1};
    trickle.trickleMs = 30;
    rig.peer.setFaults({trickle});

    // The open() helper always passes a local file, which needs no download. This variant passes
    // the artifact and no file, and keeps the same rule of parameters instead of captures.
    result = std::make_shared<std::optional<bool>>();
    auto run = [](ProviderContainer* c, QWidget* w, FirmwareLocalCameraContext cam, FirmwareArtifact artifact,
                  std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<void> {
        auto shown = FirmwareUpdateDialog::show(*c, w, cam, FirmwareKind::uvc, std::nullopt, artifact);
        const bool r = co_await std::move(shown);
        *out = r;
    };
    run(&container, &window, camera, detail.items.first().toEntity(), result);
    settle();
    auto* dialog = window.findChild<FirmwareUpdateDialog*>(QStringLiteral("firmwareUpdateDialog"));
    ASSERT_TRUE(dialog);
    press(dialog, "firmwareUpdateConfirmButton");
    // A percentage above zero shows that bytes have arrived, so the cancel meets a download in
    // progress and not one about to start.
    ASSERT_TRUE(waitUntil([&] { return message(dialog).endsWith('%') && message(dialog) != "0%"; }));
    EXPECT_EQ(title(dialog), QStringLiteral("Downloading firmware"));
    EXPECT_EQ(button(dialog, "firmwareUpdateCancelButton")->params().text, QStringLiteral("Cancel"));
    press(dialog, "firmwareUpdateCancelButton");
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_FALSE(**result);
    // The peer sees its connection go: the download is over, not left running.
    ASSERT_TRUE(waitUntil([&] { return rig.peer.findChildren<QTcpSocket*>().isEmpty(); }));
    settle();
    QStringList left;
    // Hidden entries are included so that a partial file with a dot name would be found as well.
    // Folders may stay behind; only files count as leftovers.
    QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).isFile()) left << path;
    }
    EXPECT_TRUE(left.isEmpty()) << left.join(',').toStdString();
    EXPECT_TRUE(gateway->log.isEmpty()) << "nothing was flashed";
    const auto entries = container.read(userEventLogProvider).entries();
    ASSERT_FALSE(entries.isEmpty());
    // The newest entry comes first. A cancelled download is logged as a failed update, and its
    // details give the cancel as the reason.
    EXPECT_EQ(entries.first().title, QStringLiteral("UVC firmware update failed"));
    EXPECT_EQ(entries.first().details, QStringLiteral("Firmware download cancelled"));
}

TEST_F(FirmwareUpdateDialogTest, FailedSensorFlashAsksToSelectAgainAndCancelClears) {
    // The script still sends 0, 50 and 100 before this error, so the failure arrives after the
    // progress has reached its end.
    gateway->flashError = QStringLiteral("Failed to upgrade sensor firmware (code: -7)");
    FirmwareUpdateDialog* dialog = open(FirmwareKind::sensor, QStringLiteral("2.1.4"));
    ASSERT_TRUE(dialog);
    press(dialog, "firmwareUpdateConfirmButton");
    ASSERT_TRUE(waitUntil([&] { return title(dialog) == QLatin1String("Error"); }));
    // The dialog shows the error with its "Exception: " prefix, while the log details further down
    // hold the bare text.
    EXPECT_EQ(message(dialog), QStringLiteral("Exception: Failed to upgrade sensor firmware (code: -7)\n"
                                              "Please select the camera to refresh."));
    EXPECT_FALSE(button(dialog, "firmwareUpdateRetryButton")->isVisible()) << "the session is stale";
    press(dialog, "firmwareUpdateCancelButton");
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_FALSE(**result);
    // Cancel clears the selection here although the update failed: the flash had begun, so the
    // camera has to be selected again.
    EXPECT_EQ(cleared, 1);
    settle();
    const auto entries = container.read(userEventLogProvider).entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.first().title, QStringLiteral("Sensor firmware update failed"));
    EXPECT_EQ(entries.first().severity, UserEventLogSeverity::error);
    EXPECT_EQ(entries.first().details, QStringLiteral("Failed to upgrade sensor firmware (code: -7)"));
}

// The image reached the camera but the bridge reset after it failed: no "Congrats", the reason and
// the way out, the title in the warning colour; OK lets the camera go, whose handle the reset left.
TEST_F(FirmwareUpdateDialogTest, SensorUpdateWhoseBridgeResetFailsSaysSoAndHowToRecover) {
    // The gateway logs resetUVC before it throws, so the call shows in the log even though it is
    // refused.
    gateway->refuseReset = true;
    FirmwareUpdateDialog* dialog = open(FirmwareKind::sensor, QStringLiteral("2.1.4"));
    ASSERT_TRUE(dialog);
    auto* titleLabel = dialog->findChild<QLabel*>(QStringLiteral("firmwareUpdateTitle"));
    // Polishing first makes the label take on its current style; before that the palette could
    // still hold an older colour.
    const auto ink = [&] {
        titleLabel->ensurePolished();
        return titleLabel->palette().color(titleLabel->foregroundRole());
    };
    // Taken while the dialog still asks. Unless the plain colour differs from the warning colour,
    // the later comparison would prove nothing.
    const QColor plainInk = ink();
    EXPECT_NE(plainInk, QColor(0xF5, 0x63, 0x23));
    press(dialog, "firmwareUpdateConfirmButton");
    // An ordinary success also ends in an OK button, so this only marks the end of the run; the
    // title and message below tell the two apart.
    ASSERT_TRUE(waitUntil([&] { return dialog->viewModel().primaryLabel == QLatin1String("OK"); }));
    EXPECT_EQ(title(dialog), QStringLiteral("Firmware written, reset failed"));
    EXPECT_EQ(
        message(dialog),
        QStringLiteral("Sensor firmware was written, but the camera's USB bridge reset after it failed:\n"
                       "Exception: Failed to reset UVC (code: -5)\n"
                       "Unplug the camera and plug it in again to start the new firmware, then select "
                       "it again."));
    EXPECT_EQ(ink(), QColor(0xF5, 0x63, 0x23));
    EXPECT_EQ(dialog->viewModel().icon, FirmwareUpdateDialogIcon::warning);
    EXPECT_TRUE(gateway->log.contains(QStringLiteral("resetUVC")));
    EXPECT_FALSE(gateway->log.contains(QStringLiteral("closeCamera"))) << "the reset did not close it";
    EXPECT_EQ(button(dialog, "firmwareUpdateOkButton")->params().text, QStringLiteral("OK"));
    EXPECT_FALSE(button(dialog, "firmwareUpdateRetryButton")->isVisible()) << "the image is written";
    press(dialog, "firmwareUpdateOkButton");
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_EQ(cleared, 1);
    // Nor does the activity log call it completed: a warning with the reason and the way out.
    settle();
    const auto entries = container.read(userEventLogProvider).entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.last().title, QStringLiteral("Sensor firmware update started"));
    EXPECT_EQ(entries.first().severity, UserEventLogSeverity::warning);
    EXPECT_EQ(entries.first().title, QStringLiteral("Sensor firmware written, reset failed"));
    EXPECT_EQ(entries.first().message,
              QStringLiteral("HZC-AR0234-C: the selected local file was written, but the USB bridge reset "
                             "after it failed. Unplug the camera and plug it in again to start it."));
    EXPECT_EQ(entries.first().details, QStringLiteral("Failed to reset UVC (code: -5)"));
}

TEST_F(FirmwareUpdateDialogTest, SensorSuccessWithoutResetKeepsTheCameraAndRefusalCanBeRetried) {
    // The 2.1.4 of the test above led to a bridge reset. With 23.12.01 the success message asks
    // for no new selection and OK leaves the camera selected.
    FirmwareUpdateDialog* dialog = open(FirmwareKind::sensor, QStringLiteral("23.12.01"));
    ASSERT_TRUE(dialog);
    // Changed after the dialog opened, so the name is compared when the update is confirmed and
    // not only when the question is shown.
    gateway->deviceName = QStringLiteral("other");
    press(dialog, "firmwareUpdateConfirmButton");
    ASSERT_TRUE(waitUntil([&] { return title(dialog) == QLatin1String("Error"); }));
    EXPECT_EQ(message(dialog), QStringLiteral("The selected camera changed. Select it again."));
    // With the expected name back, Retry runs the whole update in the same dialog. Unlike a failed
    // flash, this refusal left the camera untouched, so Retry is offered.
    gateway->deviceName = camera.deviceName;
    press(dialog, "firmwareUpdateRetryButton");
    ASSERT_TRUE(waitUntil([&] { return title(dialog) == QLatin1String("Congrats!"); }));
    EXPECT_EQ(message(dialog), QStringLiteral("Updated Successfully!"));
    press(dialog, "firmwareUpdateOkButton");
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_EQ(cleared, 0);
}

TEST_F(FirmwareUpdateDialogTest, TestModeNeedsDeveloperModeAndIsMarkedInTheLog) {
    // Set before opening to prove that a flag left over from earlier doesn't carry into a new
    // dialog.
    container.read(firmwareUpdateTestModeProvider).set(true);
    FirmwareUpdateDialog* dialog = open(FirmwareKind::uvc);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->request().isTestMode) << "opening resets the flag; developer mode is off";
    // Switched on while the dialog is up: the switch has to appear without reopening it.
    container.read(firmwareDeveloperModeProvider).setEnabled(true);
    settle();
    auto* toggle = dialog->findChild<QCheckBox*>(QStringLiteral("firmwareUpdateTestModeSwitch"));
    ASSERT_TRUE(toggle->isVisible());
    toggle->setChecked(true);
    EXPECT_TRUE(dialog->request().isTestMode);
    press(dialog, "firmwareUpdateConfirmButton");
    ASSERT_TRUE(waitUntil([&] { return title(dialog) == QLatin1String("Congrats!"); }));
    EXPECT_EQ(message(dialog), QStringLiteral("Test mode run completed.\nNo firmware was written."));
    // A test run makes none of the logged camera calls, so the stream isn't stopped either.
    EXPECT_EQ(gateway->log, QStringList{});
    settle();
    // Would pass on an empty log, which is why the count of two, start and completion, is checked
    // after it.
    for (const QString& line : logLines())
        EXPECT_TRUE(line.endsWith(QLatin1String(". (test mode)"))) << line.toStdString();
    EXPECT_EQ(logLines().size(), 2);
}

// After a success the version list closes with the update dialog, for both kinds: its "(current)"
// mark names the old version, and the camera it would update restarted and was let go. A failure
// keeps the list open for another try.
TEST_F(FirmwareUpdateDialogTest, TheVersionListClosesWithTheUpdateDialogAfterASuccessOnly) {
    QTemporaryDir home;
    downloadInto(home.path());
    struct Case {
        const char* what;
        FirmwareKind kind;
        QString current;
        QString version;
        bool fails;
    };
    const std::vector<Case> cases{
        {"UVC update", FirmwareKind::uvc, QStringLiteral("2.1.4"), QStringLiteral("2.2.0"), false},
        {"sensor update", FirmwareKind::sensor, QStringLiteral("1.0.9"), QStringLiteral("1.1.0"), false},
        {"failed UVC update", FirmwareKind::uvc, QStringLiteral("2.1.4"), QStringLiteral("2.2.0"), true},
        {"failed sensor update", FirmwareKind::sensor, QStringLiteral("1.0.9"), QStringLiteral("1.1.0"),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The gateway serves all the cases, so the error is set or removed each time; otherwise a
        // failure would leak into the next case.
        gateway->flashError =
            c.fails ? std::optional<QString>(QStringLiteral("Failed to flash (code: -7)")) : std::nullopt;
        cleared = 0;
        // A QPointer turns null once the dialog is destroyed, and the waits at the end of the loop
        // rely on that.
        QPointer<FirmwareListDialog> list = FirmwareListDialog::open(
            container, &window, {camera, c.kind, c.current, false}, QStringLiteral("2.1.4"));
        ASSERT_TRUE(list);
        // The list selects an artifact by itself once the catalogue has loaded, so a selection
        // means there are rows to click.
        ASSERT_TRUE(waitUntil([&] { return list->viewModel().selectedArtifact.has_value(); }));
        settle();
        auto* versions = list->findChild<QListWidget*>(QStringLiteral("firmwareVersionList"));
        ASSERT_TRUE(versions);
        // Matches the whole row text, so the wanted version must stand in exactly one row and
        // without any mark beside it.
        const QList<QListWidgetItem*> rows = versions->findItems(c.version, Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1);
        // Clicks the viewport because item rectangles are given in its coordinates.
        QTest::mouseClick(versions->viewport(), Qt::LeftButton, {},
                          versions->visualItemRect(rows[0]).center());
        ASSERT_TRUE(waitUntil([&] {
            return list->viewModel().selectedArtifact &&
                   list->viewModel().selectedArtifact->version == c.version;
        }));
        press(list, "firmwareUpdateToVersionButton");
        settle();
        // Searched by type alone: the wait further down made sure that the previous case's update
        // dialog was gone.
        QPointer<FirmwareUpdateDialog> update = window.findChild<FirmwareUpdateDialog*>();
        ASSERT_TRUE(update);
        EXPECT_TRUE(update->viewModel().detail.endsWith(c.current + " → " + c.version))
            << update->viewModel().detail.toStdString();
        press(update, "firmwareUpdateConfirmButton");
        const QString outcome = c.fails ? QStringLiteral("Error") : QStringLiteral("Congrats!");
        ASSERT_TRUE(waitUntil([&] { return title(update) == outcome; })) << title(update).toStdString();
        press(update, c.fails ? "firmwareUpdateCancelButton" : "firmwareUpdateOkButton");
        ASSERT_TRUE(waitUntil([&] {
            // Qt holds back deleteLater() until control returns to the right event loop level,
            // which may not happen inside this wait. Sending the deferred deletes by hand lets the
            // pointer turn null.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return update.isNull();
        }));
        EXPECT_EQ(cleared, 1) << "the flashed camera restarts: it is to be selected again";
        if (c.fails) {
            settle();
            ASSERT_TRUE(list);
            EXPECT_TRUE(NavigatorRoute::of(list)->isOpen()) << "kept for another try";
            // After a failure nothing else closes the list, so the test asks for it; the next case
            // then starts with an empty window.
            emit list->closeRequested();
        }
        // Holds for both outcomes: a success closes the list together with the update dialog, a
        // failure through the request above.
        EXPECT_TRUE(waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return list.isNull();
        }));
    }
}

}  // namespace
}  // namespace zv::test
