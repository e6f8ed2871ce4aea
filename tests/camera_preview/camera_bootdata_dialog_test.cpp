/*
 * Checks the bootdata dialog in two stages: first the text that a snapshot of header version and
 * map turns into, then the dialog itself on top of a simulated camera SDK. In the second stage a
 * JSON scenario is loaded into the plug-in host, a camera is selected through the container, the
 * dialog is opened on the fixture's window, and the test waits for the load to end before it reads
 * the text box. Two of the scenario's cameras answer late, which leaves time to close the dialog
 * or change the selection while a read is still running. The camera must be selected before the
 * dialog opens, because the load starts on opening.
 */
#include "features/camera_preview/presentation/widgets/camera_bootdata_dialog.h"

#include <cmath>
#include <limits>
#include <memory>

#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "camera_selection_fixture.h"
#include "core/di/provider_container.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/bralix/di/bralix_discovery_providers.h"
#include "features/camera_preview/presentation/providers/camera_bootdata_dialog_notifier.h"
#include "features/local_camera/domain/services/local_camera_bootdata_reader.h"
#include "features/main_camera/presentation/providers/camera_information_notifier.h"
#include "features/main_camera/presentation/providers/cross_feature_camera_options_provider.h"
#include "presentation/navigation/root_navigator.h"
#include "support/log_capture.h"
#include "support/simulated_sdk_host.h"
#include "support/test_support.h"

namespace zv::test {
// Named, so its helpers keep apart from the other files' when they share a unity unit.
namespace camera_bootdata_dialog_test {

using embedder::EncodableList;

// The failure test finds its log entry by this message, so it has to change together with the
// dialog's own wording.
const QString kFailedLoadLog = QStringLiteral("Failed to load local camera bootdata for Camera Information");
const QString kSelectLocal = QStringLiteral("Select a local camera to load bootdata.");
// Expected when the main camera changes between the start of a read and its end.
const QString kSelectionChanged =
    QStringLiteral("Camera selection changed. Close and reopen this dialog to refresh bootdata.");

// Both maps list their keys against the alphabet, zeta before alpha and z before a, so a formatter
// that sorted keys would fail here.
TEST(CameraBootdataFormatTest, TheMapIsWrittenAsTwoSpaceJsonInItsOwnOrder) {
    EncodableMap nested{{EncodableValue("z"), EncodableValue(true)}, {EncodableValue("a"), EncodableValue()}};
    // One value for each form that is easy to get wrong: 2.0 must keep its decimal and not become
    // 2, the byte vector must become a list of numbers, and the empty list must stay on one line
    // as [].
    LocalCameraBootdataSnapshot snapshot{
        3, EncodableMap{{EncodableValue("zeta"), EncodableValue(int32_t{1})},
                        {EncodableValue("alpha"), EncodableValue(nested)},
                        {EncodableValue("gain"), EncodableValue(2.0)},
                        {EncodableValue("bytes"), EncodableValue(std::vector<uint8_t>{7, 8})},
                        {EncodableValue("empty"), EncodableValue(EncodableList{})}}};
    EXPECT_EQ(formatCameraBootdata(snapshot).toStdString(),
              "Header Version: 3\nBootdata:\n{\n"
              "  \"zeta\": 1,\n"
              "  \"alpha\": {\n    \"z\": true,\n    \"a\": null\n  },\n"
              "  \"gain\": 2.0,\n"
              "  \"bytes\": [\n    7,\n    8\n  ],\n"
              "  \"empty\": []\n}");

    // A snapshot without a map and one with an empty map are different results: the first gives
    // the unsupported text, the second a plain {}. The version is printed as it comes, even when
    // it is negative.
    EXPECT_EQ(formatCameraBootdata({7, std::nullopt}),
              "Header Version: 7\nBootdata:\nUnsupported header version.");
    EXPECT_EQ(formatCameraBootdata({-2, EncodableMap{}}), "Header Version: -2\nBootdata:\n{}");
}

TEST(CameraBootdataFormatTest, AMapWithoutAJsonFormFallsBackToItsPlainText) {
    // JSON object keys must be strings, so the integer key 1 has no JSON form. It sits one level
    // down, yet the whole map falls back: "a" loses its quotes and line break too, giving {a: 1,
    // n: {1: x}}.
    const EncodableMap numberKey{{EncodableValue(int32_t{1}), EncodableValue("x")}};
    const LocalCameraBootdataSnapshot keyed{2,
                                            EncodableMap{{EncodableValue("a"), EncodableValue(int32_t{1})},
                                                         {EncodableValue("n"), EncodableValue(numberKey)}}};
    EXPECT_EQ(formatCameraBootdata(keyed), "Header Version: 2\nBootdata:\n{a: 1, n: {1: x}}");

    // NaN is a value that JSON cannot write. The fallback leaves strings bare, so the list of 0.5
    // and "t" reads [0.5, t].
    const LocalCameraBootdataSnapshot notFinite{
        2, EncodableMap{{EncodableValue("gain"), EncodableValue(std::numeric_limits<double>::quiet_NaN())},
                        {EncodableValue("list"),
                         EncodableValue(EncodableList{EncodableValue(0.5), EncodableValue("t")})}}};
    EXPECT_EQ(formatCameraBootdata(notFinite), "Header Version: 2\nBootdata:\n{gain: NaN, list: [0.5, t]}");
}

// The real main session factory and bootdata reader over the simulated camera SDK, through the
// real plug-in host. The V3 camera's map is in no sorted order; the V4 camera's header version has
// no map and its dialog read is answered late; the broken camera's dialog read fails late.
class CameraBootdataDialogSdkTest : public ::testing::Test {
protected:
    // How late the V4 and broken cameras answer the dialog's read: long after a test's own steps
    // (another selection, a close), but well within the SDK bridge's 5 s limit for an answer, which
    // the time scale does not lengthen.
    static int lateReadMs() { return 2000; }
    // arg() replaces every occurrence of the lowest-numbered marker, so one call fills both %1
    // places with 2000. Any other percent sign followed by a digit in the scenario would be taken
    // for a marker as well.
    static QByteArray scenario() { return QString::fromLatin1(kScenario).arg(lateReadMs()).toUtf8(); }
    // An afterCalls of 1 lets the first call through untouched. Selecting the camera uses that
    // call up, so the selection succeeds at once and the fault meets the dialog's read instead.
    static constexpr const char* kScenario = R"({
      "timing": {"openMs": 1},
      "cameras": [
        {"name": "V3CAM", "devicePath": "/dev/video0", "interface": "USB", "headerVersion": 3,
         "bootdata": {"headerVersion": 3, "sensorType": 830, "lensId": [76, 69, 78, 83, 45, 65],
                      "calibration": {"fx": 1.5, "points": [1, 2]}, "moduleRevision": 2},
         "formats": [{"width": 640, "height": 480, "format": "YUY2"}]},
        {"name": "V4CAM", "devicePath": "/dev/video1", "interface": "USB", "headerVersion": 4,
         "formats": [{"width": 640, "height": 480, "format": "YUY2"}],
         "faults": {"getHeaderVersion": {"delayMs": %1, "afterCalls": 1}}},
        {"name": "BROKEN", "devicePath": "/dev/video2", "interface": "USB", "headerVersion": 2,
         "bootdata": {"headerVersion": 2},
         "formats": [{"width": 640, "height": 480, "format": "YUY2"}],
         "faults": {"getBootdataHeaderV2": {"error": {"code": "EIO", "message": "bootdata unreadable"},
                                            "delayMs": %1, "afterCalls": 1}}}
      ]})";

    // The overrides go in before the first provider is read, so that what the container builds
    // uses the simulated host, the in-memory preferences and the idle discovery. A failed ASSERT
    // here skips the test body, but TearDown still runs.
    void SetUp() override {
        const QString loadError = loadSimulatedSdk(*host, dir, scenario());
        ASSERT_TRUE(loadError.isEmpty()) << loadError.toStdString();
        container = std::make_unique<ProviderContainer>();
        container->overrideWith(pluginHostProvider, host);
        container->overrideWith<PreferenceStore>(preferenceStoreProvider,
                                                 std::make_shared<InMemoryPreferenceStore>());
        container->overrideWith<BackgroundBralixDiscoveryService>(
            backgroundBralixDiscoveryServiceProvider, std::make_shared<IdleBackgroundDiscovery>());
        auto& options = container->read(crossFeatureCameraOptionsProvider);
        optionsWatch = options.watch();
        // Tests select by device path, so they may start only when all three scenario cameras are
        // listed. On a timeout the message gives the number that did arrive.
        ASSERT_TRUE(waitUntil([&] { return options.state().size() == 3; }, 15000)) << options.state().size();
        window.resize(900, 800);
        window.show();
    }
    // Also runs after a SetUp that stopped early. The navigator and the container may then be
    // null, and both deleting a null pointer and resetting an empty one do nothing.
    void TearDown() override {
        optionsWatch.reset();
        // The dialogs hold what the container made: they go first, as the window does in the application.
        delete window.findChild<RootNavigator*>();
        // The container goes before the host shuts down, since the objects it made work through
        // that host.
        container.reset();
        host->shutdown();
    }

    CameraInformationNotifier& camera() { return container->read(cameraInformationNotifierProvider); }
    // Returns after the selection has finished. A failed ASSERT leaves this helper but not the
    // test that called it, which goes on with its next line.
    void select(const QString& path) {
        await(camera().selectCamera(path));
        ASSERT_EQ(camera().state().status, MainCameraSelectionStatus::selected) << path.toStdString();
    }
    // Uses EXPECT because ASSERT can't be used in a function that returns a value. The pointer is
    // borrowed: the dialog belongs to the window's navigator, so don't use it after the dialog is
    // closed.
    CameraBootdataDialog* openDialog() {
        CameraBootdataDialog* dialog = CameraBootdataDialog::open(*container, &window);
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    // True once a read has been requested and has ended. Without a local camera the counter stays
    // at 0, so that test can't wait on this and watches isLoading alone.
    static bool loaded(CameraBootdataDialog* dialog) {
        return dialog->notifier().requestCounter() > 0 && !dialog->viewModel().isLoading;
    }
    // A missing box and a hidden one both give an empty string, so a comparison with the expected
    // text fails instead of crashing.
    static QString shownText(CameraBootdataDialog* dialog) {
        auto* text = dialog->findChild<QTextEdit*>(QStringLiteral("cameraBootdataDialogText"));
        return text && text->isVisible() ? text->toPlainText() : QString();
    }

    // Members are destroyed in reverse order: the window goes first and this folder, which is
    // removed from disk on destruction, goes last, after the host whose SDK was set up with it.
    QTemporaryDir dir;
    std::shared_ptr<PluginHost> host = std::make_shared<PluginHost>();
    std::unique_ptr<ProviderContainer> container;
    WatchToken optionsWatch;
    QWidget window;
};

TEST_F(CameraBootdataDialogSdkTest, TheV3CameraShowsItsHeadingsAndItsMapInOrder) {
    select("/dev/video0");
    CameraBootdataDialog* dialog = openDialog();
    ASSERT_TRUE(waitUntil([&] { return !dialog->viewModel().isLoading; }));
    EXPECT_FALSE(dialog->viewModel().hasError);
    // The scenario gives lensId as a list of numbers, and here it is expected as the text
    // "LENS-A", while calibration's points stay a list. The bytes in the format test above stay
    // numbers too, so the conversion is not the formatter's.
    EXPECT_EQ(shownText(dialog).toStdString(),
              "Header Version: 3\nBootdata:\n{\n"
              "  \"headerVersion\": 3,\n"
              "  \"sensorType\": 830,\n"
              "  \"lensId\": \"LENS-A\",\n"
              "  \"calibration\": {\n    \"fx\": 1.5,\n    \"points\": [\n      1,\n      2\n    ]\n  },\n"
              "  \"moduleRevision\": 2\n}");
    // The red that the error box uses must not appear after a good load.
    EXPECT_NE(dialog->textBorderColor(), QColor(0xE5, 0x39, 0x35));
    EXPECT_EQ(dialog->size(), QSize(760, 700));
    // Loaded once, when it opened.
    EXPECT_EQ(dialog->notifier().requestCounter(), 1);
}

TEST_F(CameraBootdataDialogSdkTest, AHeaderVersionWithoutMapSaysItIsUnsupported) {
    select("/dev/video1");
    CameraBootdataDialog* dialog = openDialog();
    // This wait has to outlast the 2000 ms that the scenario holds the answer back.
    ASSERT_TRUE(waitUntil([&] { return loaded(dialog); }));
    EXPECT_EQ(shownText(dialog), "Header Version: 4\nBootdata:\nUnsupported header version.");
}

TEST_F(CameraBootdataDialogSdkTest, WithoutALocalCameraTheDialogAsksForOneInTheRedBox) {
    CameraBootdataDialog* dialog = openDialog();
    ASSERT_TRUE(waitUntil([&] { return !dialog->viewModel().isLoading; }));
    EXPECT_TRUE(dialog->viewModel().hasError);
    EXPECT_EQ(shownText(dialog), kSelectLocal);
    EXPECT_EQ(dialog->textBorderColor(), QColor(0xE5, 0x39, 0x35));
    // The missing camera is noticed before any read is counted.
    EXPECT_EQ(dialog->notifier().requestCounter(), 0);
}

TEST_F(CameraBootdataDialogSdkTest, AFailingReadShowsItsTextAndIsLogged) {
    // Capturing starts before the dialog opens, so that the entry written by its load can't be
    // missed.
    LogCapture logs;
    select("/dev/video2");
    CameraBootdataDialog* dialog = openDialog();
    ASSERT_TRUE(waitUntil([&] { return loaded(dialog); }));
    EXPECT_TRUE(dialog->viewModel().hasError);
    const QString shown = shownText(dialog);
    EXPECT_TRUE(shown.startsWith("Failed to load bootdata: ")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("bootdata unreadable")) << shown.toStdString();
    const auto entry = logs.find(kFailedLoadLog);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->tag, "CameraBootdataDialog");
    EXPECT_EQ(entry->level, LogLevel::error);
    ASSERT_TRUE(entry->error);
    // The log holds the bare error and the dialog puts its prefix in front: an error "E" in the
    // log is shown as "Failed to load bootdata: E".
    EXPECT_EQ(QStringLiteral("Failed to load bootdata: ") + *entry->error, shown);
}

TEST_F(CameraBootdataDialogSdkTest, ClosingWhileTheReadRunsDropsItsFailure) {
    LogCapture logs;
    select("/dev/video2");
    CameraBootdataDialog* dialog = openDialog();
    // Waits for the start of the read, not its end. The 2000 ms delay then leaves time to find the
    // button and close the dialog before the failure arrives.
    ASSERT_TRUE(waitUntil([&] { return dialog->notifier().requestCounter() == 1; }));
    ASSERT_TRUE(dialog->viewModel().isLoading);
    auto* close = dialog->findChild<QWidget*>(QStringLiteral("cameraBootdataDialogCloseButton"));
    ASSERT_TRUE(close);
    RootNavigator* navigator = RootNavigator::of(&window);
    ASSERT_EQ(navigator->routes().size(), 1);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(navigator->routes().isEmpty());
    ASSERT_TRUE(waitUntil([&] {
        // Qt holds back deleteLater() deletions until control returns to the right event loop
        // level, and a test body has no such loop around it. Sending them by hand destroys the
        // closed dialog, which in turn lets go of its provider.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !cameraBootdataDialogProvider.isAlive(*container, {});
    }));
    // Nothing to wait for: the read fails a while after it started, and its failure goes nowhere.
    // (The wait outlasts the read's delay.)
    waitUntil([&] { return !logs.withTag("CameraBootdataDialog").empty(); }, 2500);
    settle();
    EXPECT_TRUE(logs.withTag("CameraBootdataDialog").empty());

    // The same drop for a notifier that is disposed but still held: its state stays as it was.
    auto notifier = cameraBootdataDialogProvider.watch(*container, {});
    // The broken camera is still selected, so this second read meets the same late failure.
    auto refresh = notifier->refresh();
    ASSERT_TRUE(notifier->state().isLoading);
    notifier->dispose();
    EXPECT_TRUE(notifier->isDisposed());
    await(std::move(refresh));
    // The untouched state equals a default one, which counts as loading, as the assertion before
    // dispose() showed. A failure that got through would have changed it.
    EXPECT_EQ(notifier->state(), CameraBootdataDialogState{});
    EXPECT_TRUE(logs.withTag("CameraBootdataDialog").empty());
}

TEST_F(CameraBootdataDialogSdkTest, SelectingAnotherCameraWhileTheReadRunsAsksToReopen) {
    select("/dev/video1");
    CameraBootdataDialog* dialog = openDialog();
    ASSERT_TRUE(waitUntil([&] { return dialog->notifier().requestCounter() == 1; }));
    ASSERT_TRUE(dialog->viewModel().isLoading);
    // The first camera's answer is still up to 2000 ms away, so this selection completes while the
    // dialog is loading.
    select("/dev/video0");
    ASSERT_TRUE(waitUntil([&] { return !dialog->viewModel().isLoading; }));
    EXPECT_TRUE(dialog->viewModel().hasError);
    // The dialog shows neither the old camera's data nor the new one's, but asks to be reopened.
    EXPECT_EQ(shownText(dialog), kSelectionChanged);
}

}  // namespace camera_bootdata_dialog_test
}  // namespace zv::test
