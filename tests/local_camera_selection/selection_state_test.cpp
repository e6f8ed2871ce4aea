// The selection dialog's state, view model and selection outcomes, over a scripted discovery.
#include <gtest/gtest.h>

#include "features/main_camera/presentation/providers/local_camera_startup_providers.h"
#include "selection_fixture.h"
#include "support/log_capture.h"

namespace zv::test {
namespace {

// The position in the list becomes the device's index, whatever number its path carries.
QList<QuorbelDiscoveredDevice> devicesOf(const QStringList& texts) {
    QList<QuorbelDiscoveredDevice> out;
    for (int i = 0; i < texts.size(); ++i) out << QuorbelDiscoveredDevice::fromDiscoveryText(i, texts[i]);
    return out;
}

// A scan that is no longer loading, with a device list and no failure.
QuorbelDeviceScanState finishedScan(const QStringList& texts) {
    return QuorbelDeviceScanState{false, devicesOf(texts), std::nullopt, 1};
}

// With eight cameras to a page, nine make two pages, and the second starts at index 8 and holds
// one camera. No cameras still count as one page, so the page number stays valid. A stored page of
// -1 shows page 0, and a stored page of 1 with eight cameras does so too.
TEST(LocalCameraSelectionViewModelTest, PagesHoldEightCamerasAndTheShownPageIsClamped) {
    struct Case {
        int cameras;
        int storedPage;
        int totalPages;
        int shownPage;
        int onPage;
        QString firstOnPage;
    };
    const Case cases[] = {
        {0, 0, 1, 0, 0, {}},
        {8, 0, 1, 0, 8, "/dev/video0"},
        {8, 1, 1, 0, 8, "/dev/video0"},  // a page beyond the last shows the last
        {9, 0, 2, 0, 8, "/dev/video0"},
        {9, 1, 2, 1, 1, "/dev/video8"},
        {17, 1, 3, 1, 8, "/dev/video8"},
        {17, 2, 3, 2, 1, "/dev/video16"},
        {17, -1, 3, 0, 8, "/dev/video0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cameras << " cameras, stored page " << c.storedPage);
        LocalCameraSelectionState state;
        // Set directly, past the notifier's own limits, so that the builder is what has to clamp
        // it.
        state.currentPage = c.storedPage;
        const auto texts = ScriptedDiscovery::cameras(c.cameras);
        const auto vm =
            buildLocalCameraSelectionDialogViewModel(state, finishedScan(texts), devicesOf(texts), {});
        EXPECT_EQ(vm.totalPages, c.totalPages);
        EXPECT_EQ(vm.currentPage, c.shownPage);
        // The options cover the whole list; the page options are just the slice on the shown page.
        EXPECT_EQ(vm.options.size(), c.cameras);
        // Fatal, because first() below needs a list that is not empty.
        ASSERT_EQ(vm.pageOptions.size(), c.onPage);
        if (c.onPage > 0) {
            EXPECT_EQ(vm.pageOptions.first().devicePath, c.firstOnPage);
        }
        EXPECT_EQ(vm.hasOptions(), c.cameras > 0);
    }
}

TEST(LocalCameraSelectionViewModelTest, CellsBusyAndErrorFollowTheirInputs) {
    // Three shapes of input: name and path, a bare path, and a path whose number does not follow
    // the list order.
    const QStringList texts{"HZC-AR0234-C (/dev/video0)", "/dev/video3", "AP1302-AR0830-C (/dev/video2)"};
    LocalCameraSelectionState state;
    // The last argument is the main camera's device path. The selected cell is found by this path,
    // so the third entry is marked.
    auto vm = buildLocalCameraSelectionDialogViewModel(state, finishedScan(texts), devicesOf(texts),
                                                       QStringLiteral("/dev/video2"));
    ASSERT_EQ(vm.options.size(), 3);
    EXPECT_EQ(vm.options[0].name, "HZC-AR0234-C");
    EXPECT_EQ(vm.options[0].displayId, "/dev/video0");
    EXPECT_FALSE(vm.options[0].isSelected);
    EXPECT_FALSE(vm.options[0].isPlaceholder);
    // A bare path is its own name: no second line.
    EXPECT_EQ(vm.options[1].name, "/dev/video3");
    EXPECT_EQ(vm.options[1].displayId, "");
    EXPECT_EQ(vm.options[2].index, 2);
    EXPECT_TRUE(vm.options[2].isSelected);
    EXPECT_FALSE(vm.isBusy);
    EXPECT_EQ(vm.errorMessage, std::nullopt);

    // A reload still holding the old list is busy, not a result.
    QuorbelDeviceScanState reloading = finishedScan(texts);
    reloading.isLoading = true;
    EXPECT_TRUE(buildLocalCameraSelectionDialogViewModel(state, reloading, devicesOf(texts), {}).isBusy);
    // Either cause is enough for busy: here the scan is finished and the selection alone sets it.
    state.isSelecting = true;
    EXPECT_TRUE(
        buildLocalCameraSelectionDialogViewModel(state, finishedScan(texts), devicesOf(texts), {}).isBusy);

    // The selection's error wins over the discovery failure.
    const QuorbelDeviceScanState failed{false, std::nullopt, QStringLiteral("Exception: bus gone"), 1};
    LocalCameraSelectionState plain;
    EXPECT_EQ(buildLocalCameraSelectionDialogViewModel(plain, failed, {}, {}).errorMessage,
              "Exception: bus gone");
    EXPECT_EQ(buildLocalCameraSelectionDialogViewModel(
                  plain.withErrorMessage(QStringLiteral("Selected camera is no "
                                                        "longer available.")),
                  failed, {}, {})
                  .errorMessage,
              "Selected camera is no longer available.");
}

// The notifier stores the page the user went to, and the view model shows that page clamped to the
// current list. With 17 cameras the stored page 2 is shown; with nine it stays 2 while page 1 is
// shown; once 17 are back, page 2 shows again. If the stored page were clamped with each scan, the
// user would lose their place when cameras drop out briefly.
TEST_F(SelectionFixture, TheStoredPageSurvivesCamerasLeavingAndReturning) {
    discovery->devices = ScriptedDiscovery::cameras(17);
    auto& s = loadedSelection();
    // Holding the view model is what makes it watch discovery, so the handle has to live through
    // the whole test.
    auto vmNotifier = container.read(localCameraSelectionDialogViewModelProvider).acquire();
    settle();
    // The page steps below depend on the known page count, so the scan must have arrived first.
    ASSERT_EQ(vmNotifier->state().totalPages, 3);
    s.goToNextPage();
    s.goToNextPage();
    s.goToNextPage();  // no fourth page
    EXPECT_EQ(s.state().currentPage, 2);

    discovery->devices = ScriptedDiscovery::cameras(9);
    scan().invalidate();
    settle();
    EXPECT_EQ(vmNotifier->state().currentPage, 1);
    EXPECT_EQ(s.state().currentPage, 2);
    // Nine cameras leave one on the second page, which shows that the slice follows the shown page
    // and not the stored one.
    ASSERT_EQ(vmNotifier->state().pageOptions.size(), 1);

    discovery->devices = ScriptedDiscovery::cameras(17);
    scan().invalidate();
    settle();
    EXPECT_EQ(vmNotifier->state().currentPage, 2);

    // Back on nine cameras the first step back only brings the stored page down to the shown one.
    discovery->devices = ScriptedDiscovery::cameras(9);
    scan().invalidate();
    settle();
    s.goToPreviousPage();
    EXPECT_EQ(s.state().currentPage, 1);
    EXPECT_EQ(vmNotifier->state().currentPage, 1);
    s.goToPreviousPage();
    EXPECT_EQ(vmNotifier->state().currentPage, 0);
    // A step back from page 0 stays at 0 and does not go negative.
    s.goToPreviousPage();
    EXPECT_EQ(s.state().currentPage, 0);
}

// Two holders share one view model, which counts as a single watcher on discovery. Letting go of
// the first handle changes nothing; letting go of the last one ends the watch and the scanning. A
// watch that stayed behind would keep the camera bus polled with no dialog open.
TEST_F(SelectionFixture, TheViewModelWatchesDiscoveryOnlyWhileADialogHoldsIt) {
    discovery->devices = ScriptedDiscovery::cameras(2);
    auto& source = container.read(localCameraSelectionDialogViewModelProvider);
    auto first = source.acquire();
    auto second = source.acquire();
    EXPECT_EQ(first, second);
    EXPECT_EQ(scan().watcherCount(), 1);
    first.reset();
    EXPECT_TRUE(source.isHeld());
    second.reset();
    EXPECT_FALSE(source.isHeld());
    EXPECT_EQ(scan().watcherCount(), 0);
    EXPECT_FALSE(scan().isScanning());
}

// Each case runs one selection and checks the return value, the error in the state, the calls to
// the main camera and the log. A call that returns without throwing is not yet a success: the main
// camera must also report the camera as selected, otherwise its own message or a general one is
// shown.
TEST_F(SelectionFixture, SelectionOutcomes) {
    struct Case {
        const char* name;
        QString path;
        std::function<void(const QString&, MainCameraState&)> outcome;
        std::optional<QString> throwText;
        bool result;
        std::optional<QString> error;
    };
    // Builds an outcome that writes the given status, id and message into the main camera's state.
    // Status and message are captured by value, since the closure outlives this call.
    auto becomes = [](MainCameraSelectionStatus status, std::optional<QString> message) {
        return [status, message](const QString& id, MainCameraState& s) {
            s.status = status;
            s.id = id;
            s.errorMessage = message;
        };
    };
    // With two cameras the paths end at /dev/video1, so /dev/video7 stands for one that has gone
    // since it was shown.
    const Case cases[] = {
        {"vanished", "/dev/video7", {}, {}, false, "Selected camera is no longer available."},
        {"selected", "/dev/video1", becomes(MainCameraSelectionStatus::selected, {}), {}, true, std::nullopt},
        {"main camera error",
         "/dev/video1",
         becomes(MainCameraSelectionStatus::error,
                 "Failed to select camera. No streaming formats were found."),
         {},
         false,
         "Failed to select camera. No streaming formats were found."},
        {"not active",
         "/dev/video1",
         becomes(MainCameraSelectionStatus::none, {}),
         {},
         false,
         "Selected camera did not become active."},
        {"threw", "/dev/video1", {}, QStringLiteral("SDK gone"), false, "Exception: SDK gone"},
    };
    discovery->devices = ScriptedDiscovery::cameras(2);
    // Kept for the whole test so that discovery stays watched and the selection has a current list
    // to check the path against.
    auto vm = container.read(localCameraSelectionDialogViewModelProvider).acquire();
    settle();
    auto& s = loadedSelection();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A capture per case keeps an earlier case's record from being found in a later one.
        LogCapture logs;
        // The script and the state are reset, because the cases share one main camera and a
        // selected state would otherwise carry over.
        mainCamera->state = {};
        mainCamera->outcome = c.outcome;
        mainCamera->throwText = c.throwText;
        mainCamera->selected.clear();
        const bool ok = await(s.selectLocalDevice(c.path));
        EXPECT_EQ(ok, c.result);
        EXPECT_EQ(s.state().errorMessage, c.error);
        // Must be cleared on failures and throws as well, or the dialog would stay busy.
        EXPECT_FALSE(s.state().isSelecting);
        // A vanished camera is turned down before the main camera is asked, hence no call for it.
        EXPECT_EQ(mainCamera->selected.size(), c.path == "/dev/video7" ? 0 : 1);
        const auto failure = logs.find(QStringLiteral("Failed to select local camera"));
        // This log message belongs to the thrown failure; the refusals that come back as a state
        // do not write it.
        EXPECT_EQ(failure.has_value(), c.throwText.has_value());
        if (failure) {
            EXPECT_EQ(failure->tag, "LocalCameraSelectionDialogNotifier");
            EXPECT_EQ(failure->level, LogLevel::error);
            EXPECT_EQ(failure->error, "Exception: SDK gone");
        }
        // The view model gets the selection state through notifications, so it is read after they
        // have run.
        settle();
        EXPECT_EQ(vm->state().errorMessage, c.error);
    }
}

TEST_F(SelectionFixture, ASelectionInProgressShowsBusy) {
    discovery->devices = ScriptedDiscovery::cameras(1);
    auto vm = container.read(localCameraSelectionDialogViewModelProvider).acquire();
    settle();
    auto& s = loadedSelection();
    bool busyWhileSelecting = false;
    // This runs inside selectCamera(), between the start and the end of the selection, so the busy
    // flags can be seen while they are set.
    mainCamera->outcome = [&](const QString& id, MainCameraState& state) {
        busyWhileSelecting = vm->state().isBusy && s.state().isSelecting;
        state.status = MainCameraSelectionStatus::selected;
        state.id = id;
    };
    EXPECT_TRUE(await(s.selectLocalDevice("/dev/video0")));
    EXPECT_TRUE(busyWhileSelecting);
    EXPECT_FALSE(vm->state().isBusy);
    // The mark comes from the main camera's id, which the outcome above set to this camera's path.
    EXPECT_TRUE(vm->state().options[0].isSelected);
}

// The store holds "show" while the state holds "don't show again", so the two are opposites: a
// stored false gives dontShowAgain = true. A missing or unreadable value leaves the dialog
// switched on, and the unreadable one is logged.
TEST_F(SelectionFixture, PreferenceReadAndWrite) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<PreferenceStore>()> store;
        bool dontShowAgain;
        const char* loadError;
    };
    // Returns a maker rather than a store, so a case gets its own store when it runs. Without a
    // value the key is left out, which is not the same as storing false.
    auto storing = [](std::optional<bool> value) {
        return [value]() -> std::shared_ptr<PreferenceStore> {
            auto store = std::make_shared<InMemoryPreferenceStore>();
            if (value) store->setBool("show_camera_selection_dialog", *value);
            return store;
        };
    };
    const Case cases[] = {
        {"absent", storing(std::nullopt), false, nullptr},
        {"true", storing(true), false, nullptr},
        {"false", storing(false), true, nullptr},
        {"unreadable", [] { return std::make_shared<UnreadableStore>(); }, false,
         "Failed to load local camera selection dialog preference"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture logs;
        // A new container gives a newly built notifier, which loads this case's store; the
        // fixture's container is not used for it.
        ProviderContainer local;
        auto store = c.store();
        local.overrideWith<PreferenceStore>(preferenceStoreProvider, store);
        local.overrideWith<QuorbelDeviceDatasource>(quorbelDeviceDatasourceProvider, discovery);
        auto& s = local.read(localCameraSelectionDialogProvider);
        auto& show = local.read(shouldShowLocalCameraSelectionDialogProvider);
        EXPECT_FALSE(s.state().isPreferenceInitialized);  // read after build returns
        ASSERT_TRUE(waitUntil([&] { return s.state().isPreferenceInitialized; }));
        EXPECT_EQ(s.state().dontShowAgain, c.dontShowAgain);
        // The provider that decides on the dialog must agree with the state, also after a failed
        // read.
        EXPECT_EQ(show.state(), !c.dontShowAgain);
        const auto failure =
            logs.find(QStringLiteral("Failed to load local camera selection dialog preference"));
        EXPECT_EQ(failure.has_value(), c.loadError != nullptr);
        if (failure) {
            EXPECT_EQ(failure->tag, "LocalCameraSelectionDialogNotifier");
        }
    }
}

// Ticking "don't show again" writes false under the "show" key, and clearing it writes true. When
// the write fails, the state still takes the new choice while the store keeps the old value.
TEST_F(SelectionFixture, TogglingWritesAtOnceAndAFailedWriteStillHoldsForTheRun) {
    auto memory = std::make_shared<InMemoryPreferenceStore>();
    prefs = memory;
    auto& s = loadedSelection();
    await(s.toggleDontShowAgain(true));
    // The store returns an optional, so this also fails if the key was not written at all.
    EXPECT_EQ(memory->getBool("show_camera_selection_dialog"), false);
    EXPECT_FALSE(container.read(shouldShowLocalCameraSelectionDialogProvider).state());
    await(s.toggleDontShowAgain(false));
    EXPECT_EQ(memory->getBool("show_camera_selection_dialog"), true);

    LogCapture logs;
    memory->failWrites = true;
    await(s.toggleDontShowAgain(true));
    EXPECT_TRUE(s.state().dontShowAgain);
    // Still the true written by the toggle before, so the state and the store differ from here on.
    EXPECT_EQ(memory->getBool("show_camera_selection_dialog"), true);
    const auto failure = logs.find(QStringLiteral("Failed to save local camera selection dialog preference"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->tag, "LocalCameraSelectionDialogNotifier");
    EXPECT_EQ(failure->level, LogLevel::error);
}

}  // namespace
}  // namespace zv::test
