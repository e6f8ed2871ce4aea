/*
 * Drives the firmware panel, its version list dialog and the notifiers behind them against a
 * simulated catalogue server and simulated cameras. The fixture points the container's providers
 * at that rig before anything reads them. A test then puts a camera into the session store or
 * hands its state to the camera notifier, and shows the panel or watches the list notifier.
 * Answers arrive through the event loop, so tests poll for a label, a state or a logged request
 * before checking. Faults set on the server delay, redirect, break or falsify chosen answers. The
 * last test needs none of this and works on hand-built state.
 */
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "core/config/maker_service_settings.h"
#include "core/di/core_providers.h"
#include "core/preferences/preference_providers.h"
#include "features/firmware_management/di/firmware_providers.h"
#include "features/firmware_management/presentation/widgets/firmware_information_content.h"
#include "features/firmware_management/presentation/widgets/firmware_list_dialog.h"
#include "features/firmware_management/presentation/widgets/firmware_update_dialog.h"
#include "features/local_camera/di/local_camera_main_session_store_provider.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "firmware_test_support.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/widgets/buttons/labeled_tool_button.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

// Where the next Save As goes. The test sets it before clicking the link, and reads the file back
// from the same path.
QString savePathForTest;

// Stands in for asking the user where to save: the arguments are ignored and the answer comes
// without suspending, so a click on Save As runs on with no one to answer it.
QCoro::Task<std::optional<QString>> chooseTestPath(QWidget*, QStringList, QString, QString) {
    std::optional<QString> path = savePathForTest;
    co_return path;
}

// Members are destroyed in reverse order, so the rig, declared first, outlives the container and
// store that use its server address and gateway.
class FirmwarePanel : public ::testing::Test {
protected:
    // The order matters: the overrides come before the first read, so that whatever the container
    // builds for the store or the panel finds the rig and not the real services.
    void SetUp() override {
        rig.addSimulatedCameras();
        container.overrideWith<const QString>(makerServiceBaseUrlProvider,
                                              std::make_shared<const QString>(rig.peer.baseUrl()));
        // A new store for each test keeps preferences written by one test from reaching the next.
        container.overrideWith<PreferenceStore>(preferenceStoreProvider,
                                                std::make_shared<InMemoryPreferenceStore>());
        container.overrideWith<QuorbelDeviceDatasource>(quorbelDeviceDatasourceProvider, rig.gateway);
        store = container.readShared(localCameraMainSessionStoreProvider);
    }
    // Runs after the test body has ended, so a panel held there by its unique_ptr is already gone
    // when the providers it uses are disposed.
    void TearDown() override { container.disposeAll(); }

    // Makes a selected local camera whose path doubles as its id: /dev/video0 gets the session id
    // main-/dev/video0. The handle must be the number of a simulated camera in
    // rig.gateway->cameras, as with 2 for /dev/video2 and 3 for /dev/video6. Without a session the
    // store is left untouched, and the returned state is then the sole trace of the selection, for
    // the test to pass on itself.
    MainCameraState select(const QString& name, const QString& path, ZnCameraInterfaceType type, int handle,
                           bool withSession = true) {
        auto camera = std::make_shared<UsbLocalCamera>(name, path, type, QList<LocalCameraFormatEntity>{},
                                                       std::nullopt, ZnUsbDeviceSpeed::superSpeed, QString(),
                                                       QString(), QString(), QString(), QString());
        LocalCameraSession session{
            QStringLiteral("main-") + path, {name, path, 0, name}, type, ZnCameraHandle{handle}, true};
        MainCameraState state;
        state.status = MainCameraSelectionStatus::selected;
        state.id = path;
        state.cameraType = CameraType::local;
        state.localCamera = camera;
        if (withSession) {
            state.session = session;
            store->mainLocalSession.emplace(camera, session);
        }
        return state;
    }

    // The caller owns the panel. Dialogs are looked up beneath it, so it has to stay alive while
    // they are in use.
    std::unique_ptr<FirmwareInformationContent> showPanel() {
        auto panel = std::make_unique<FirmwareInformationContent>(container);
        panel->resize(600, 400);
        panel->show();
        return panel;
    }

    // Searches all descendants and gives null when no widget has both this name and this type.
    // Tests rely on the null to show that a row is absent.
    template <class W>
    W* child(QWidget& w, const char* name) {
        return w.findChild<W*>(QString::fromLatin1(name));
    }

    // Looks the label up afresh on each poll, since it does not exist until the panel has built
    // that row. The result is false if the wait runs out, so callers assert it before using the
    // label.
    bool settledOn(QWidget& panel, const char* versionLabel) {
        return waitUntil([&] { return child<QLabel>(panel, versionLabel) != nullptr; });
    }

    CatalogueRig rig;
    ProviderContainer container;
    std::shared_ptr<LocalCameraMainSessionStore> store;
};

TEST_F(FirmwarePanel, UsbCameraShowsBothRowsWithUpdateHighlighted) {
    select(QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"), ZnCameraInterfaceType::usb, 1);
    auto panel = showPanel();
    // The rows are built once the refresh has its answers; reading the texts before this wait
    // would meet null labels.
    ASSERT_TRUE(settledOn(*panel, "firmwareRowVersion_sensor"));
    EXPECT_EQ(child<QLabel>(*panel, "firmwareRowVersion_uvc")->text(), "2.1.4");
    EXPECT_EQ(child<QLabel>(*panel, "firmwareRowVersion_sensor")->text(), "1.0.9");
    for (const char* name : {"firmwareRowUpdateButton_uvc", "firmwareRowUpdateButton_sensor"}) {
        auto* button = child<ThemedTextButton>(*panel, name);
        ASSERT_TRUE(button) << name;
        // The cameras run 2.1.4 and 1.0.9. For UVC the stable catalogue goes up to 2.2.0, so its
        // button is drawn as if hovered to draw the eye.
        EXPECT_FALSE(button->isEffectivelyDisabled());
        EXPECT_TRUE(button->params().isInitiallyHovered) << "an update is available";
    }
    EXPECT_TRUE(child<LabeledToolButton>(*panel, "reconditionToolButton"));
}

TEST_F(FirmwarePanel, LatestVersionIsMarkedAndTheDialogGetsTheBareText) {
    auto state = select(QStringLiteral("GM2-AR0233-C"), QStringLiteral("/dev/video2"),
                        ZnCameraInterfaceType::mipiCsi2, 2);
    // Has to be set before the panel is shown, as the panel's refresh reads it from the camera. It
    // equals the catalogue's newest sensor version, which is what earns the row its "(latest)".
    rig.gateway->cameras[2].kroa = QStringLiteral("1.2.0");
    auto panel = showPanel();
    ASSERT_TRUE(settledOn(*panel, "firmwareRowVersion_sensor"));
    EXPECT_EQ(child<QLabel>(*panel, "firmwareRowVersion_sensor")->text(), "1.2.0 (latest)");
    EXPECT_FALSE(child<QLabel>(*panel, "firmwareRowVersion_uvc")) << "a MIPI camera has no UVC row";
    auto* update = child<ThemedTextButton>(*panel, "firmwareRowUpdateButton_sensor");
    // Being up to date removes the highlight but leaves the button usable, so that the list can
    // still be opened to reinstall.
    EXPECT_FALSE(update->isEffectivelyDisabled());
    EXPECT_FALSE(update->params().isInitiallyHovered);

    QTest::mouseClick(update, Qt::LeftButton);
    auto* dialog = panel->findChild<FirmwareListDialog*>();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return !dialog->viewModel().versionRows.isEmpty(); }));
    // The match with the catalogue's 1.2.0 shows that the dialog was given the plain version. Had
    // it been given the row's text, "1.2.0 (latest)", no entry would be equal to it and none
    // marked current.
    EXPECT_EQ(dialog->viewModel().versionRows[0].label, "1.2.0 (current)");
    EXPECT_TRUE(dialog->viewModel().versionRows[0].isSelected);
    EXPECT_FALSE(dialog->currentUvcVersion()) << "no UVC row";
}

// A catalogue address may hold a user and password: what the version list shows of a failure names
// the address without them.
TEST_F(FirmwarePanel, TheVersionListsFailureNamesTheCatalogueWithoutItsPassword) {
    QUrl base(rig.peer.baseUrl());
    base.setUserName(QStringLiteral("user"));
    base.setPassword(QStringLiteral("Top Secret"));
    // Replaces the address from SetUp before the panel reads it. Encoding turns the space into
    // %20, so the password travels as Top%20Secret; the check below looks for "Secret", which both
    // spellings contain.
    container.overrideWith<const QString>(
        makerServiceBaseUrlProvider, std::make_shared<const QString>(QString::fromLatin1(base.toEncoded())));
    select(QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"), ZnCameraInterfaceType::usb, 1);
    // Built from the address without user and password, so the startsWith check fails if either is
    // put before the host.
    const QString list =
        rig.peer.baseUrl() + QStringLiteral("/api/v1/products/HZC-AR0234-C/uvc/versions?channel=stable");
    fwpeer::Fault moved(QStringLiteral("*/uvc/versions"), 1);
    moved.redirectTo = rig.peer.baseUrl() + QStringLiteral("/moved");
    fwpeer::Fault failing(QStringLiteral("*/uvc/versions"), 1);
    failing.status = 500;
    const std::vector<std::pair<fwpeer::Fault, QString>> cases{
        {moved, "HttpException [bad response]: Refused redirect (HTTP 302) from " + list + " to "},
        {failing, "HttpException [bad response]: HTTP 500 for " + list},
    };
    auto panel = showPanel();
    ASSERT_TRUE(settledOn(*panel, "firmwareRowVersion_uvc"));
    for (const auto& [fault, says] : cases) {
        SCOPED_TRACE(says.toStdString());
        // Set after the panel has settled, so that the panel's own requests cannot use up the
        // fault meant for the dialog's list request.
        rig.peer.setFaults({fault});
        QTest::mouseClick(child<ThemedTextButton>(*panel, "firmwareRowUpdateButton_uvc"), Qt::LeftButton);
        // A guarded pointer, which turns null once the dialog is deleted; the end of the loop
        // waits for that.
        QPointer<FirmwareListDialog> dialog = panel->findChild<FirmwareListDialog*>();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(waitUntil([&] { return child<QLabel>(*dialog, "firmwareListError") != nullptr; }));
        const QString shown = child<QLabel>(*dialog, "firmwareListError")->text();
        EXPECT_TRUE(shown.startsWith(says)) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("Secret"))) << shown.toStdString();
        emit dialog->closeRequested();
        ASSERT_TRUE(waitUntil([&] {
            // Deferred deletions are not run by merely processing events at this loop level, so
            // they are sent explicitly. The old dialog must be gone before the next case, or
            // findChild could return it with the previous error.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return dialog.isNull();
        }));
    }
}

TEST_F(FirmwarePanel, NoSessionErrorAndDeveloperMode) {
    auto& cameraNotifier = container.read(firmwareLocalCameraContextProvider);
    // The last argument leaves out the session, so the camera counts as selected but nothing can
    // be read from it.
    cameraNotifier.setMainCameraState(select(QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"),
                                             ZnCameraInterfaceType::usb, 1, false));
    auto panel = showPanel();
    // The same label carries the later error text too, so its presence alone proves nothing; the
    // notifier's status tells which message is meant.
    ASSERT_TRUE(waitUntil([&] {
        auto* m = child<QLabel>(*panel, "firmwareInformationMessage");
        return m && container.read(firmwareInformationNotifierProvider).state().status ==
                        FirmwareInformationStatus::noCamera;
    }));
    EXPECT_EQ(child<QLabel>(*panel, "firmwareInformationMessage")->text(),
              "No firmware information available, please select a camera first.");

    // A multi-MCU product whose board answers an unknown MCU code fails the refresh.
    rig.gateway->cameras[3].mcu = 2;
    cameraNotifier.setMainCameraState(
        select(QStringLiteral("HZB-AR0822-C"), QStringLiteral("/dev/video6"), ZnCameraInterfaceType::usb, 3));
    ASSERT_TRUE(waitUntil([&] {
        return container.read(firmwareInformationNotifierProvider).state().status ==
               FirmwareInformationStatus::error;
    }));
    // The notifier's state can change before the widget has followed it, so the label gets its
    // turn in the event loop before its text is read.
    settle();
    EXPECT_EQ(child<QLabel>(*panel, "firmwareInformationMessage")->text(),
              "Firmware information is unavailable.");

    // The board answers a known code again, so the refresh started by the developer mode switch
    // can succeed.
    rig.gateway->cameras[3].mcu = 1;
    // Marks the end of the log so far, so that requests made before the switch cannot satisfy the
    // beta check.
    const int before = rig.peer.requests().size();
    container.read(firmwareDeveloperModeProvider).setEnabled(true);
    ASSERT_TRUE(settledOn(*panel, "firmwareRowVersion_sensor"));
    bool askedBeta = false;
    for (int i = before; i < rig.peer.requests().size(); ++i)
        askedBeta |= rig.peer.requests()[i].queryValue("channel") == "beta";
    EXPECT_TRUE(askedBeta) << "developer mode refreshes with the beta channel";
}

TEST_F(FirmwarePanel, ReconditionToolOpensInEveryStateAndStaysOnOutsidePress) {
    // No camera is selected here, yet the tool button must be present and work.
    auto panel = showPanel();
    auto* button = child<LabeledToolButton>(*panel, "reconditionToolButton");
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    auto* navigator = RootNavigator::of(panel.get());
    ASSERT_TRUE(navigator);
    auto* route = navigator->topRoute();
    ASSERT_TRUE(route);
    QPointer<QWidget> page = route->findChild<QWidget*>(QStringLiteral("reconditionToolPage"));
    ASSERT_TRUE(page);
    // 900 x 700 where the window has the room; in the default 1188 x 720 window it keeps its width and
    // fits the height inside the white frame (16-pixel inset).
    const struct {
        QSize window;
        QSize page;
    } sizes[] = {{{1400, 900}, {900, 700}}, {{1188, 720}, {900, 720 - 2 * 16}}};
    for (const auto& s : sizes) {
        panel->resize(s.window);
        settle();
        EXPECT_EQ(page->size(), s.page) << s.window.width() << "x" << s.window.height();
        EXPECT_TRUE(navigator->rect().contains(QRect(page->mapTo(navigator, QPoint(0, 0)), page->size())));
    }
    // The point (2, 2) lies within the 16-pixel inset, so the press lands on the route and not on
    // the page.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(2, 2));
    settle();
    EXPECT_EQ(navigator->topRoute(), route) << "a press outside leaves it open";
    QTest::mouseClick(route->findChild<QPushButton*>(QStringLiteral("reconditionToolCloseButton")),
                      Qt::LeftButton);
    EXPECT_EQ(navigator->topRoute(), nullptr);
    // The route leaves the navigator at once, but its page is deleted later, through a deferred
    // delete that has to be sent by hand.
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page.isNull();
    }));
}

TEST_F(FirmwarePanel, VersionListBetaFirstAndVerifiedSaveAs) {
    select(QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"), ZnCameraInterfaceType::usb, 1);
    // Switched on before the panel is shown, so the beta channel is already included when the list
    // is opened.
    container.read(firmwareDeveloperModeProvider).setEnabled(true);
    auto panel = showPanel();
    ASSERT_TRUE(settledOn(*panel, "firmwareRowVersion_uvc"));
    QTest::mouseClick(child<ThemedTextButton>(*panel, "firmwareRowUpdateButton_uvc"), Qt::LeftButton);
    auto* dialog = panel->findChild<FirmwareListDialog*>();
    ASSERT_TRUE(dialog);
    // The artifact appears once the version's detail has arrived, later than the list itself;
    // release date, notes and buttons depend on it.
    ASSERT_TRUE(waitUntil([&] { return dialog->viewModel().selectedArtifact.has_value(); }));
    const auto& vm = dialog->viewModel();
    EXPECT_EQ(vm.title, "UVC Firmware Update");
    ASSERT_EQ(vm.versionRows.size(), 3);
    EXPECT_EQ(vm.versionRows[0].label, "2.3.0-beta.1 (beta)");
    EXPECT_EQ(vm.versionRows[2].label, "2.1.4 (current)");
    // The installed version is preselected, not the newest, so the steps below deal with 2.1.4.
    EXPECT_TRUE(vm.versionRows[2].isSelected);
    EXPECT_EQ(dialog->currentUvcVersion(), QStringLiteral("2.1.4"));
    settle();
    EXPECT_EQ(child<QLabel>(*dialog, "firmwareReleaseDate")->text(), "Release Date: 2023-11-20");
    EXPECT_EQ(child<QLabel>(*dialog, "firmwareReleaseNotes")->text(), "Initial public release.");
    EXPECT_FALSE(child<ThemedTextButton>(*dialog, "firmwareUpdateToVersionButton")->isEffectivelyDisabled());
    EXPECT_FALSE(child<ThemedTextButton>(*dialog, "firmwareCustomUpdateButton")->isEffectivelyDisabled());

    // The installed version is asked as a reinstall, naming the camera.
    QTest::mouseClick(child<ThemedTextButton>(*dialog, "firmwareUpdateToVersionButton"), Qt::LeftButton);
    settle();
    auto* update = panel->findChild<FirmwareUpdateDialog*>();
    ASSERT_TRUE(update);
    EXPECT_EQ(update->viewModel().message, "Reinstall 2.1.4?");
    EXPECT_EQ(update->viewModel().detail, "HZC-AR0234-C already runs UVC firmware 2.1.4.");
    EXPECT_EQ(update->viewModel().primaryLabel, "Yes, reinstall Now!");
    // Backs out of the reinstall by calling the button's handler directly, so the list dialog can
    // go on to Save As.
    child<ThemedTextButton>(*update, "firmwareUpdateCancelButton")->params().onPressed();
    settle();

    QTemporaryDir dir;
    savePathForTest = dir.filePath(QStringLiteral("HZC_uvc.img"));
    dialog->setSavePathChooser(chooseTestPath);
    QList<QPair<bool, QString>> results;
    QObject::connect(dialog, &FirmwareListDialog::saveFinished,
                     [&](bool ok, const QString& text) { results << qMakePair(ok, text); });
    QTest::mouseClick(child<QPushButton>(*dialog, "firmwareSaveAsLink"), Qt::LeftButton);
    // The list grows by one entry per finished save, so waiting for size 1 here and size 2 below
    // tells the two saves apart.
    ASSERT_TRUE(waitUntil([&] { return results.size() == 1; }));
    EXPECT_TRUE(results[0].first) << results[0].second.toStdString();
    QFile saved(savePathForTest);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The image's first line shows that the selected 2.1.4 was saved, although newer versions are
    // listed.
    EXPECT_TRUE(saved.readAll().startsWith("ZVFW1 kind=uvc version=2.1.4 mcu=none product=HZC-AR0234-C\n"));

    fwpeer::Fault digest(QStringLiteral("/files/*"), 1);
    digest.wrongDigest = true;
    rig.peer.addFault(digest);
    // The first save is removed, so a file found at this path afterwards could come from the
    // failed download alone.
    QFile::remove(savePathForTest);
    QTest::mouseClick(child<QPushButton>(*dialog, "firmwareSaveAsLink"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return results.size() == 2; }));
    EXPECT_FALSE(results[1].first);
    EXPECT_EQ(results[1].second, "Bad state: Firmware download failed verification: HZC_uvc.img");
    EXPECT_FALSE(QFile::exists(savePathForTest));
    // Hidden entries are listed as well, so a partial or temporary file left beside the target
    // would show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{});
}

TEST_F(FirmwarePanel, LaterSelectionWinsOverASlowDetail) {
    const auto camera = cameraContext(QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"),
                                      ZnCameraInterfaceType::usb);
    // Matches the detail of 2.1.4 and not that of 2.2.0, so the first choice is answered 300 ms
    // late and the later one without delay.
    fwpeer::Fault slow(QStringLiteral("*/versions/2.1.4"), -1);
    slow.delayMs = 300;
    rig.peer.addFault(slow);
    auto notifier = firmwareListDialogNotifierProvider.watch(
        container, {camera, FirmwareKind::uvc, QStringLiteral("2.1.4"), false});
    // The installed 2.1.4 is chosen on loading, so its slow detail request is under way when the
    // test picks another version.
    ASSERT_TRUE(waitUntil([&] { return notifier->state().detailLoading; }));
    EXPECT_EQ(notifier->state().selectedVersion->version, "2.1.4");
    const FirmwareVersion newer = notifier->state().versions[0];
    notifier->selectVersion(camera, false, FirmwareKind::uvc, newer);
    ASSERT_TRUE(waitUntil([&] { return !notifier->state().detailLoading; }));
    // The slow answer arrives meanwhile: the peer sends it, then it crosses loopback.
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const auto& r : rig.peer.requests()) {
                // A logged request keeps status 0 until it is answered. The query is cut off
                // first, as it would otherwise hide the end of the path.
                if (r.status != 0 && r.rawTarget.split('?').first().endsWith("/versions/2.1.4")) return true;
            }
            return false;
        },
        5000));
    // The condition never holds, so this just runs the event loop for 50 ms: time for the late
    // answer to be delivered and, if it were wrongly accepted, to overwrite 2.2.0.
    waitUntil([] { return false; }, 50);
    ASSERT_TRUE(notifier->state().selectedDetail);
    EXPECT_EQ(notifier->state().selectedDetail->artifacts[0].version, "2.2.0");
    EXPECT_EQ(notifier->state().selectedVersion->version, "2.2.0");

    // The same version chosen twice: the first request answers slowly with the detail, the second
    // at once with a failure. Only the newest choice's answer lands, so the failure stays.
    fwpeer::Fault slowAgain(QStringLiteral("*/versions/2.1.4"), 1);
    slowAgain.delayMs = 300;
    fwpeer::Fault broken(QStringLiteral("*/versions/2.1.4"), 1);
    broken.status = 500;
    // Replaces the earlier slow fault. Each of the two serves one request, in this order: the
    // first gets the delay, the second the HTTP 500.
    rig.peer.setFaults({slowAgain, broken});
    rig.peer.clearRequests();
    // Counts detail requests for 2.1.4, either those received or just those already answered. The
    // log was cleared above, so the counts start from zero.
    auto detailRequests = [&](bool answeredOnly) {
        int count = 0;
        for (const auto& r : rig.peer.requests()) {
            if ((!answeredOnly || r.status != 0) &&
                r.rawTarget.split('?').first().endsWith("/versions/2.1.4"))
                ++count;
        }
        return count;
    };
    const FirmwareVersion older = notifier->state().versions[1];
    notifier->selectVersion(camera, false, FirmwareKind::uvc, older);
    // The first request must have reached the server before the second choice is made; otherwise
    // it would not be certain which of them meets which fault.
    ASSERT_TRUE(waitUntil([&] { return detailRequests(false) == 1; }));
    notifier->selectVersion(camera, false, FirmwareKind::uvc, older);
    // Both answers are out: the failure first, then the delayed detail, which must not replace it.
    ASSERT_TRUE(waitUntil([&] { return detailRequests(true) == 2; }));
    waitUntil([] { return false; }, 50);
    ASSERT_TRUE(waitUntil([&] { return !notifier->state().detailLoading; }));
    ASSERT_TRUE(notifier->state().detailError);
    EXPECT_FALSE(notifier->state().selectedDetail);
    EXPECT_TRUE(notifier->state().detailError->startsWith("HttpException [bad response]: HTTP 500"));
    // With no detail there is no artifact to offer, even though a version is still selected.
    EXPECT_FALSE(FirmwareListDialogViewModel::fromState(QString(), FirmwareKind::uvc, notifier->state())
                     .selectedArtifact);
}

TEST(FirmwarePanelViewModels, ListDialogTextsAndNotifierConfiguration) {
    FirmwareListDialogState s;
    s.status = FirmwareListDialogStatus::ready;
    // The trailing space is deliberate: the installed version is given below as " 2.0", and the
    // two match only if surrounding spaces are ignored. The label keeps the catalogue's text,
    // hence the two spaces in "2.0  (beta) (current)".
    s.versions = {{QStringLiteral("2.0 "), FirmwareChannel::beta, FirmwareMcuType::none},
                  {QStringLiteral("1.0"), FirmwareChannel::stable, FirmwareMcuType::none}};
    // Selects the entry that is not installed, which shows that the selected and current marks are
    // independent.
    s.selectedVersion = s.versions[1];
    FirmwareArtifact a;
    a.url = QString();
    s.selectedDetail = FirmwareVersionDetail{{a}};
    auto vm = FirmwareListDialogViewModel::fromState(QStringLiteral(" 2.0"), FirmwareKind::sensor, s);
    EXPECT_EQ(vm.title, "Sensor Firmware Update");
    EXPECT_EQ(vm.versionRows[0].label, "2.0  (beta) (current)");
    EXPECT_TRUE(vm.versionRows[1].isSelected);
    EXPECT_EQ(vm.releaseDateText(), "N/A");
    EXPECT_FALSE(vm.canSaveAs()) << "an empty URL hides Save As";
    // "N/A" matches no version, so the first entry is chosen; an empty list gives no choice at
    // all.
    EXPECT_EQ(FirmwareListDialogNotifier::selectInitialVersion(s.versions, QStringLiteral("N/A"))->version,
              "2.0 ");
    EXPECT_FALSE(FirmwareListDialogNotifier::selectInitialVersion({}, QStringLiteral("1.0")));

    // Notifiers made directly, outside the container, have not been configured, and using them
    // throws at the call itself.
    FirmwareInformationNotifier information;
    EXPECT_THROW(information.refresh(std::nullopt, false), StateError);
    FirmwareListDialogNotifier list;
    EXPECT_THROW(list.load({}, {}, false, FirmwareKind::uvc), StateError);
}

}  // namespace
}  // namespace zv::test
