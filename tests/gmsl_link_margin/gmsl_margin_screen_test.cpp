/*
 * Checks the GMSL link margin screen at three depths. Plain tests build a GmslMarginBatchState by
 * hand and compare the view models derived from it; fixture tests open the real batch dialog over
 * a scripted state holder and drive it with mouse and keyboard; the last test drives the panel
 * over a simulated camera SDK. State goes into the notifier, a view model is derived from it and
 * the widgets show that, while clicks come back as changes to the same state. Widgets are looked
 * up by object name, so renaming one in the dialog breaks the lookups here. In the dialog tests,
 * test::settle() has to run between a change and the checks on it.
 */
#include <algorithm>
#include <memory>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "core/di/provider_container.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/bralix/di/bralix_discovery_providers.h"
#include "features/bralix/domain/services/background_bralix_discovery_service.h"
#include "features/gmsl_link_margin/di/gmsl_margin_providers.h"
#include "features/gmsl_link_margin/domain/services/gmsl_margin_session_store.h"
#include "features/gmsl_link_margin/presentation/providers/gmsl_margin_batch_notifier.h"
#include "features/gmsl_link_margin/presentation/view_models/gmsl_margin_batch_view_model.h"
#include "features/gmsl_link_margin/presentation/view_models/gmsl_margin_batch_view_model_provider.h"
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_batch_dialog.h"
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_checkbox.h"
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_content.h"
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_device_table.h"
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_test_runs_dropdown.h"
#include "gmsl_test_fakes.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/widgets/buttons/action_button.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"
#include "support/simulated_sdk_host.h"
#include "support/test_support.h"

namespace zv {
namespace {

using Prepare = GmslMarginCameraPrepareStatus;
using Task = GmslMarginCameraTaskStatus;
using Tone = GmslMarginStatusTone;

// Used as the devicePath of the demonstration row, and so also part of that row's object name when
// the test looks it up.
const QString kFakePath = QStringLiteral("developer://gmsl-link-margin/fake-0");

// A prepared GMSL camera, ready to be picked.
GmslMarginCameraRow readyRow(const QString& path, const QString& name = QStringLiteral("GM2-AR0233-C"),
                             bool gmsl = true) {
    // Progress and result keep their defaults, so a test that needs a running or finished camera
    // sets them on the returned row.
    GmslMarginCameraRow row;
    row.deviceName = name;
    row.devicePath = path;
    row.interfaceType = ZnCameraInterfaceType::mipiCsi2;
    // The first member can stay null because no test using these rows opens a camera. The fourth
    // is built from the path, giving for example "gmsl-margin-/dev/video0", so rows with different
    // paths differ here too. The last flag decides whether the row counts as runnable.
    row.target = GmslMarginCameraTarget{nullptr, path, name, QStringLiteral("gmsl-margin-") + path, gmsl};
    row.prepareStatus = Prepare::ready;
    row.statusMessage = QStringLiteral("Ready");
    return row;
}

// Builds on readyRow and lets overallPasses() pick the message, so the pass limits are not
// repeated here: 150 and 90 give PASS, 149 and 90 give FAIL.
GmslMarginCameraRow measuredRow(const QString& path, int forward, int reverse) {
    GmslMarginCameraRow row = readyRow(path);
    row.taskStatus = Task::completed;
    row.progress = 100;
    row.result = GmslMarginResult{forward, reverse};
    row.statusMessage = row.result->overallPasses() ? QStringLiteral("PASS") : QStringLiteral("FAIL");
    return row;
}

// ---- view models ----

TEST(GmslMarginScreenViewModel, EmptyMessageFollowsPreparation) {
    // A default state has no rows and is not preparing anything, which is the case for the "not
    // found" text.
    GmslMarginBatchState s;
    EXPECT_EQ(GmslMarginBatchViewModel::fromState(s).emptyMessage, QStringLiteral("No local cameras found."));
    s.discoveryStatus = GmslMarginDiscoveryStatus::preparing;
    EXPECT_EQ(GmslMarginBatchViewModel::fromState(s).emptyMessage, QStringLiteral("Preparing cameras..."));
    s.discoveryStatus = GmslMarginDiscoveryStatus::ready;
    // Discovery was set to ready first, so the preparing text can now come from the batch status
    // alone.
    s.batchStatus = GmslMarginBatchStatus::preparing;
    EXPECT_EQ(GmslMarginBatchViewModel::fromState(s).emptyMessage, QStringLiteral("Preparing cameras..."));
    s.batchStatus = GmslMarginBatchStatus::idle;
    // One row is enough to remove the message altogether: the optional is empty, not an empty
    // string.
    s.rows = {readyRow("/dev/video0")};
    const auto vm = GmslMarginBatchViewModel::fromState(s);
    EXPECT_FALSE(vm.emptyMessage.has_value());
    EXPECT_TRUE(vm.hasRows());
}

TEST(GmslMarginScreenViewModel, EverySelectedPathCountsButOnlyRunnableRowsAreRunnable) {
    GmslMarginBatchState s;
    // Selected below although its target is not GMSL. It raises the selected count to 2 but leaves
    // the runnable count at 1, and 2 selected against 1 runnable must still read as checked.
    GmslMarginCameraRow notGmsl = readyRow("/dev/video2", QStringLiteral("HZC-USB"), false);
    s.rows = {readyRow("/dev/video0"), notGmsl};
    s.selectedDevicePaths = {QStringLiteral("/dev/video0"), QStringLiteral("/dev/video2")};
    const auto toolbar = GmslMarginToolbarViewModel::fromState(s);
    EXPECT_EQ(toolbar.selectedCount, 2);
    EXPECT_EQ(toolbar.runnableCount, 1);
    EXPECT_EQ(toolbar.selectionValue(), KitCheckValue::checked);
    EXPECT_TRUE(toolbar.shouldClearSelection());
    EXPECT_TRUE(toolbar.runAllowed);

    struct Case {
        int selected;
        int runnable;
        KitCheckValue value;
        bool clears;
    };
    // The check value comes from comparing the two counts. With nothing runnable it is unchecked
    // even at 2 selected, 1 of 3 is mixed, and 3 of 3 is checked. A click clears in the checked
    // case alone; from mixed it goes on to select the rest.
    for (const Case& c :
         {Case{0, 3, KitCheckValue::unchecked, false}, Case{2, 0, KitCheckValue::unchecked, false},
          Case{1, 3, KitCheckValue::mixed, false}, Case{3, 3, KitCheckValue::checked, true}}) {
        // Just the two counts are set on a default view model, so a wrong answer cannot come from
        // rows or batch status.
        GmslMarginToolbarViewModel vm;
        vm.selectedCount = c.selected;
        vm.runnableCount = c.runnable;
        EXPECT_EQ(vm.selectionValue(), c.value) << c.selected << "/" << c.runnable;
        EXPECT_EQ(vm.shouldClearSelection(), c.clears) << c.selected << "/" << c.runnable;
    }
}

TEST(GmslMarginScreenViewModel, BusyDisablesEveryControl) {
    GmslMarginBatchState s;
    s.rows = {readyRow("/dev/video0")};
    s.selectedDevicePaths = {QStringLiteral("/dev/video0")};
    s.iteration = 3;
    // The idle state is checked first, to show that the controls are enabled before busy turns
    // them off. Iteration 3 sits at index 2 because the options start at "1".
    auto idle = GmslMarginBatchViewModel::fromState(s);
    EXPECT_TRUE(idle.toolbar.selectAllAllowed && idle.toolbar.clearAllowed && idle.toolbar.runAllowed &&
                idle.toolbar.runsEditable && idle.rows[0].checkboxEnabled);
    EXPECT_EQ(idle.toolbar.runCountOptions, (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(idle.toolbar.selectedRunCountIndex, 2);

    // Any one of these three is enough to make the screen busy: discovery preparing with an idle
    // batch, or a batch preparing or running after discovery is done.
    for (auto busy : {std::pair{GmslMarginDiscoveryStatus::preparing, GmslMarginBatchStatus::idle},
                      std::pair{GmslMarginDiscoveryStatus::ready, GmslMarginBatchStatus::preparing},
                      std::pair{GmslMarginDiscoveryStatus::ready, GmslMarginBatchStatus::running}}) {
        s.discoveryStatus = busy.first;
        s.batchStatus = busy.second;
        const auto vm = GmslMarginBatchViewModel::fromState(s);
        EXPECT_TRUE(vm.busy);
        EXPECT_FALSE(vm.toolbar.selectAllAllowed || vm.toolbar.clearAllowed || vm.toolbar.runAllowed ||
                     vm.toolbar.runsEditable || vm.rows[0].checkboxEnabled);
    }
    // Starts over from a default state. Iteration 9 has no option, and 9 - 1 = 8 would point past
    // the five entries, so the index must fall back to 0.
    s = {};
    s.iteration = 9;
    EXPECT_EQ(GmslMarginToolbarViewModel::fromState(s).selectedRunCountIndex, 0);
}

TEST(GmslMarginScreenViewModel, RowToneAndStatusLabel) {
    GmslMarginCameraRow running = readyRow("/dev/video0");
    running.taskStatus = Task::running;
    running.progress = 42;
    running.statusMessage = QStringLiteral("42%");
    // A copy of the running row that has made no progress, so its label is the plain message and
    // its fraction 0.
    GmslMarginCameraRow started = running;
    started.progress = 0;
    started.statusMessage = QStringLiteral("Running");
    GmslMarginCameraRow failed = readyRow("/dev/video0");
    failed.taskStatus = Task::failed;
    failed.statusMessage = QStringLiteral("Failed");
    failed.errorMessage = QStringLiteral("GMSL link margin test failed.");
    // Keeps the error text of the failed row but moves the failure from the task to the
    // preparation. Both must show errorMessage in place of statusMessage.
    GmslMarginCameraRow prepareFailed = failed;
    prepareFailed.taskStatus = Task::idle;
    prepareFailed.prepareStatus = Prepare::failed;
    // Completed, yet with no result to judge. It must be shown as a failure and not as a pass,
    // while the label stays at the "Ready" set by readyRow.
    GmslMarginCameraRow noResult = readyRow("/dev/video0");
    noResult.taskStatus = Task::completed;
    GmslMarginCameraRow deferred = readyRow("/dev/video0");
    deferred.prepareStatus = Prepare::deferred;
    deferred.statusMessage = QStringLiteral("Preview will close before test");
    GmslMarginCameraRow queued = readyRow("/dev/video0");
    queued.taskStatus = Task::queued;
    queued.statusMessage = QStringLiteral("Queued");
    // Preparation still says ready here; the missing target alone must turn the tone to disabled.
    GmslMarginCameraRow noTarget = readyRow("/dev/video0");
    noTarget.target.reset();

    struct Case {
        const char* what;
        GmslMarginCameraRow row;
        Tone tone;
        QString label;
        double fraction;
    };
    // Each case gives a row and the tone, label and bar fraction it must produce. Progress is a
    // percentage, so 42 becomes 0.42 and the 100 set by measuredRow becomes 1.0. The first two
    // cases sit on either side of the forward limit: 150 passes and 149 fails.
    const std::vector<Case> cases{
        {"pass at the minimums", measuredRow("/dev/video0", 150, 90), Tone::success, "PASS", 1.0},
        {"forward one below", measuredRow("/dev/video0", 149, 90), Tone::failure, "FAIL", 1.0},
        {"reverse clamped from above", measuredRow("/dev/video0", 500, 900), Tone::success, "PASS", 1.0},
        {"completed without result", noResult, Tone::failure, "Ready", 0.0},
        {"test failed", failed, Tone::failure, "GMSL link margin test failed.", 0.0},
        {"preparation failed", prepareFailed, Tone::failure, "GMSL link margin test failed.", 0.0},
        {"running with progress", running, Tone::warning, "42%", 0.42},
        {"running, no progress yet", started, Tone::warning, "Running", 0.0},
        {"queued", queued, Tone::warning, "Queued", 0.0},
        {"deferred main camera", deferred, Tone::warning, "Preview will close before test", 0.0},
        {"not a GMSL camera", readyRow("/dev/video0", "HZC-USB", false), Tone::disabled, "Ready", 0.0},
        {"no target", noTarget, Tone::disabled, "Ready", 0.0},
        {"ready", readyRow("/dev/video0"), Tone::success, "Ready", 0.0},
    };
    for (const Case& c : cases) {
        // Both leading flags stay false for the whole table, so differences in the outcome come
        // from the row.
        const auto vm = GmslMarginCameraRowViewModel::fromRow(false, false, c.row);
        EXPECT_EQ(vm.statusTone, c.tone) << c.what;
        EXPECT_EQ(vm.statusLabel, c.label) << c.what;
        EXPECT_DOUBLE_EQ(vm.progressFraction, c.fraction) << c.what;
    }
    // Being ready is not enough for a row to be ticked; the target must be a GMSL one as well.
    EXPECT_FALSE(
        GmslMarginCameraRowViewModel::fromRow(false, false, readyRow("/dev/video0", "HZC-USB", false))
            .checkboxEnabled);
    // Pinned as exact RGB values, so a palette change has to be made here too.
    EXPECT_EQ(gmslMarginStatusToneColor(Tone::success), QColor(0x3F, 0xA2, 0x52));
    EXPECT_EQ(gmslMarginStatusToneColor(Tone::failure), QColor(0xB3, 0x29, 0x22));
}

TEST(GmslMarginScreenViewModel, InterfaceLabels) {
    EXPECT_EQ(gmslMarginInterfaceLabel(ZnCameraInterfaceType::usb), "USB");
    EXPECT_EQ(gmslMarginInterfaceLabel(ZnCameraInterfaceType::mipiCsi2), "MIPI");
    // A camera whose interface is unknown gets a dash, so the table cell is not left blank.
    EXPECT_EQ(gmslMarginInterfaceLabel(std::nullopt), "-");
    // Compared with znSdkName() and not with a literal, because a type without a short label of
    // its own falls back to the SDK's name.
    EXPECT_EQ(gmslMarginInterfaceLabel(ZnCameraInterfaceType::ethernet),
              znSdkName(ZnCameraInterfaceType::ethernet));
}

TEST(GmslMarginScreenViewModel, ProgressLabelFractionAndAccessibilityValue) {
    GmslMarginBatchState s;
    struct Case {
        GmslMarginDiscoveryStatus discovery;
        GmslMarginBatchStatus batch;
        QString label;
    };
    // In the first case the batch is idle but discovery is still preparing, and discovery decides
    // the label. A failed batch has also ended, hence "Completed with failures".
    for (const Case& c :
         {Case{GmslMarginDiscoveryStatus::preparing, GmslMarginBatchStatus::idle, "Preparing cameras"},
          Case{GmslMarginDiscoveryStatus::ready, GmslMarginBatchStatus::idle, "Idle"},
          Case{GmslMarginDiscoveryStatus::ready, GmslMarginBatchStatus::preparing,
               "Preparing selected cameras"},
          Case{GmslMarginDiscoveryStatus::ready, GmslMarginBatchStatus::completed, "Completed"},
          Case{GmslMarginDiscoveryStatus::ready, GmslMarginBatchStatus::failed, "Completed with failures"}}) {
        s.discoveryStatus = c.discovery;
        s.batchStatus = c.batch;
        EXPECT_EQ(GmslMarginProgressViewModel::fromState(s).label, c.label);
    }
    // No task counts have been set yet, so the total is zero and the fraction must come out as 0
    // instead of dividing by it.
    EXPECT_DOUBLE_EQ(GmslMarginProgressViewModel::fromState(s).fraction, 0.0) << "no tasks";
    // 1 of 3 is 33.3 percent and shows as 33%. The 2 of 3 checked further down is 66.7 percent and
    // must show as 67%, which proves rounding to nearest, since cutting off would give 66%.
    s.batchStatus = GmslMarginBatchStatus::running;
    s.completedTaskCount = 1;
    s.totalTaskCount = 3;
    const auto vm = GmslMarginProgressViewModel::fromState(s);
    EXPECT_EQ(vm.label, "Testing 1/3");
    EXPECT_EQ(vm.accessibilityValue(), "33%");
    s.completedTaskCount = 2;
    EXPECT_EQ(GmslMarginProgressViewModel::fromState(s).accessibilityValue(), "67%");
}

TEST(GmslMarginScreenViewModel, ResultPagesInRowOrderOpeningOnTheActiveOne) {
    GmslMarginBatchState s;
    GmslMarginCameraRow unnamed = measuredRow("/dev/video4", 240, 62);
    // A name of nothing but spaces counts as missing. The label is then made from the zero-based
    // row index plus one, so index 2 gives "Camera 3".
    unnamed.deviceName = QStringLiteral("  ");
    unnamed.index = 2;
    // The middle row has no result and gets no page, so three rows give two pages and a page index
    // is not a row index.
    s.rows = {measuredRow("/dev/video0", 310, 150), readyRow("/dev/video2"), unnamed};
    auto vm = GmslMarginBatchViewModel::fromState(s);
    ASSERT_EQ(vm.resultPages.size(), 2u);
    EXPECT_EQ(vm.resultPages[0].devicePath, "/dev/video0");
    EXPECT_EQ(vm.resultPages[1].label, "Camera 3");
    EXPECT_EQ(vm.selectedResultIndex, 0) << "no active result";
    // This camera is the third row but the second page, so the expected index is 1 and not 2.
    s.activeResultDevicePath = QStringLiteral("/dev/video4");
    EXPECT_EQ(GmslMarginBatchViewModel::fromState(s).selectedResultIndex, 1);
    s.activeResultDevicePath = QStringLiteral("/dev/video2");
    EXPECT_EQ(GmslMarginBatchViewModel::fromState(s).selectedResultIndex, 0) << "a path without a page";
}

// ---- the dialog ----

// The tool's state holder with its state set by the test.
class ScriptedGmslBatch : public GmslMarginBatchNotifier {
public:
    // Opens setState to the tests, which can then put the batch in any state without cameras or
    // running tasks. The rest of the notifier is inherited unchanged, so selecting rows or a run
    // count in the dialog still alters this state.
    void set(GmslMarginBatchState s) { setState(std::move(s)); }
};

// The arguments of one call to the results callback. The index starts at -1 so that an unfilled
// record cannot pass for one that opens on the first page.
struct OpenedResults {
    QWidget* context = nullptr;
    std::vector<GmslMarginResultPageViewModel> pages;
    int initialIndex = -1;
};

// Opens the batch dialog on a navigator inside a shown window, with a recorder in place of the
// results screen. Tests change the state through batch or update() and look at the dialog, or at
// opened for a hand-off.
class GmslMarginScreenDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1000, 760);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout gives the navigator to window as its parent, so window deletes it and the
        // pointer kept here is not an owning one.
        navigator = new RootNavigator(new QWidget);
        layout->addWidget(navigator);
        // Shown before the dialog opens, because the tests check isVisible(), which is false for
        // children of a hidden window.
        window.show();
        // Set before open(), so the dialog starts from two ready cameras and not from an empty
        // table.
        batch->set(twoCameras());
        dialog = GmslMarginBatchDialog::open(
            std::make_shared<GmslMarginBatchViewModelNotifier>(batch),
            [this](QWidget* context, std::vector<GmslMarginResultPageViewModel> pages, int index) {
                // Recording the call is all that happens: no results screen comes up, so the tests
                // can compare the pages and the index directly.
                opened.push_back({context, std::move(pages), index});
            },
            navigator);
        ASSERT_NE(dialog.data(), nullptr);
        test::settle();
    }

    // Two ready GMSL cameras with nothing selected, so the Run button starts out disabled.
    static GmslMarginBatchState twoCameras() {
        GmslMarginBatchState s;
        s.discoveryStatus = GmslMarginDiscoveryStatus::ready;
        s.rows = {readyRow("/dev/video0"), readyRow("/dev/video2", QStringLiteral("GM2-AR0820-C"))};
        return s;
    }
    // Gives null when the dialog is gone as well as when no child has both this type and this
    // name.
    template <class T>
    T* find(const QString& name) const {
        return dialog ? dialog->findChild<T*>(name) : nullptr;
    }
    // The ASSERT leaves just this helper when the widget is null; the calling test goes on with
    // its next line.
    void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        test::settle();
    }
    // A closed dialog may already be deleted or may still exist with its route closed. Both count
    // as not open.
    bool dialogOpen() const {
        NavigatorRoute* route = dialog ? NavigatorRoute::of(dialog) : nullptr;
        return route && route->isOpen();
    }
    // Copies the current state, lets the caller change it and sets it back whole, so earlier
    // selections and rows survive. It settles afterwards, which makes it unfit for two changes
    // that must arrive back to back.
    void update(const std::function<void(GmslMarginBatchState&)>& change) {
        GmslMarginBatchState s = batch->state();
        change(s);
        batch->set(std::move(s));
        test::settle();
    }

    QWidget window;
    RootNavigator* navigator = nullptr;
    // Shared with the view model notifier given to the dialog, so a test reads here what a click
    // has changed.
    std::shared_ptr<ScriptedGmslBatch> batch = std::make_shared<ScriptedGmslBatch>();
    // Becomes null by itself when the dialog is deleted, which lets find() and dialogOpen() be
    // called after it has closed.
    QPointer<GmslMarginBatchDialog> dialog;
    std::vector<OpenedResults> opened;
};

TEST_F(GmslMarginScreenDialogTest, FrameTitleAndRunButton) {
    EXPECT_EQ(dialog->width(), GmslMarginBatchDialog::kContentWidth + 32);
    // The cap follows the navigator's height: at 760 pixels, 760 * 0.78 is 592.8, cut to 592.
    EXPECT_LE(dialog->height(), static_cast<int>(navigator->height() * 0.78));
    auto* run = find<ThemedTextButton>(QStringLiteral("gmslRunButton"));
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->size(), QSize(200, 45));
    EXPECT_TRUE(run->isEffectivelyDisabled()) << "nothing selected";
    EXPECT_GE(dialog->deviceTable()->table()->minimumSizeHint().width(),
              GmslMarginDeviceTable::kMinimumWidth);
    EXPECT_EQ(dialog->progressLabel()->text(), "Idle");
}

TEST_F(GmslMarginScreenDialogTest, SelectionRunCountAndRunReachTheStateHolder) {
    auto* header = find<GmslMarginCheckbox>(QStringLiteral("gmslSelectAllCheckbox"));
    ASSERT_NE(header, nullptr);
    // The spoken name tells what the next click will do, so it changes to "Clear" once both
    // cameras are selected.
    EXPECT_EQ(header->accessibleName(), "Select all GMSL cameras");
    click(header);
    EXPECT_EQ(batch->state().selectedDevicePaths.size(), 2);
    EXPECT_EQ(header->value(), KitCheckValue::checked);
    EXPECT_EQ(header->accessibleName(), "Clear selected GMSL cameras");
    EXPECT_FALSE(find<ThemedTextButton>(QStringLiteral("gmslRunButton"))->isEffectivelyDisabled());

    // Unticking one of two leaves 1 of 2 selected, the mixed state. From there the header needs
    // two clicks to empty the selection: the first selects both again, the second clears.
    click(find<GmslMarginCheckbox>(QStringLiteral("gmslRowCheckbox:/dev/video2")));
    EXPECT_EQ(batch->state().selectedDevicePaths, QSet<QString>{QStringLiteral("/dev/video0")});
    EXPECT_EQ(header->value(), KitCheckValue::mixed);
    click(header);
    EXPECT_EQ(batch->state().selectedDevicePaths.size(), 2) << "mixed selects all";
    click(header);
    EXPECT_TRUE(batch->state().selectedDevicePaths.isEmpty()) << "all selected clears";

    auto* runs = find<ThemedDropdown>(QStringLiteral("gmslRunsDropdown"));
    ASSERT_NE(runs, nullptr);
    // The menu has to be opened and settled before its items are read. Item 2 is the third entry,
    // which stands for 3 runs.
    runs->toggleDropdown();
    test::settle();
    ASSERT_EQ(runs->menuItems().size(), 5);
    QTest::mouseClick(runs->menuItems()[2], Qt::LeftButton);
    test::settle();
    EXPECT_EQ(batch->state().iteration, 3);
    EXPECT_EQ(runs->config().selectedIndex, 2);
}

TEST_F(GmslMarginScreenDialogTest, TwoSelectedOfWhichOneIsRunnableShowChecked) {
    update([](GmslMarginBatchState& s) {
        // Replaces the second camera with one that cannot run but stays selected. Its own checkbox
        // is disabled, so the header is the way to deselect it, and clearing must remove its path
        // as well.
        s.rows[1] = readyRow("/dev/video2", QStringLiteral("HZC-USB"), false);
        s.selectedDevicePaths = {QStringLiteral("/dev/video0"), QStringLiteral("/dev/video2")};
    });
    auto* header = find<GmslMarginCheckbox>(QStringLiteral("gmslSelectAllCheckbox"));
    EXPECT_EQ(header->value(), KitCheckValue::checked);
    EXPECT_FALSE(find<GmslMarginCheckbox>(QStringLiteral("gmslRowCheckbox:/dev/video2"))->isEnabled());
    click(header);
    EXPECT_TRUE(batch->state().selectedDevicePaths.isEmpty());
}

TEST_F(GmslMarginScreenDialogTest, WhileBusyEverythingIsDisabledAndBackIsRefused) {
    update([](GmslMarginBatchState& s) {
        // One camera is selected so that the Run button would be enabled if the batch were not
        // running.
        s.selectedDevicePaths = {QStringLiteral("/dev/video0")};
        s.batchStatus = GmslMarginBatchStatus::running;
        s.totalTaskCount = 3;
        s.completedTaskCount = 1;
        s.rows[0].taskStatus = Task::running;
    });
    EXPECT_TRUE(find<ThemedTextButton>(QStringLiteral("gmslRunButton"))->isEffectivelyDisabled());
    EXPECT_FALSE(find<GmslMarginCheckbox>(QStringLiteral("gmslSelectAllCheckbox"))->isEnabled());
    EXPECT_FALSE(find<GmslMarginCheckbox>(QStringLiteral("gmslRowCheckbox:/dev/video2"))->isEnabled());
    EXPECT_TRUE(find<ThemedDropdown>(QStringLiteral("gmslRunsDropdown"))->config().isDisabled);
    EXPECT_TRUE(dialog->closeButton()->isEffectivelyDisabled());
    EXPECT_EQ(dialog->progressLabel()->text(), "Testing 1/3");
    EXPECT_EQ(dialog->progressBar()->accessibleDescription(), "33%");

    // Tries both ways out while busy: a click on the disabled close button and the Escape key.
    click(dialog->closeButton());
    QTest::keyClick(dialog, Qt::Key_Escape);
    test::settle();
    EXPECT_TRUE(dialogOpen()) << "neither Escape nor the close button closes a busy dialog";

    // Back to idle, the same Escape key must close the dialog, which shows that the refusal came
    // from the busy state and not from a key press that never arrived.
    update([](GmslMarginBatchState& s) {
        s.batchStatus = GmslMarginBatchStatus::idle;
        s.rows[0].taskStatus = Task::idle;
    });
    EXPECT_FALSE(dialog->closeButton()->isEffectivelyDisabled());
    QTest::keyClick(dialog, Qt::Key_Escape);
    test::settle();
    EXPECT_FALSE(dialogOpen());
}

TEST_F(GmslMarginScreenDialogTest, CompletedWithoutResultsStaysOpen) {
    // The batch has ended but no row carries a result, so there are no pages to hand over. The
    // dialog must stay, since it is where the camera's error can be read.
    update([](GmslMarginBatchState& s) {
        s.batchStatus = GmslMarginBatchStatus::completed;
        s.rows[0].taskStatus = Task::failed;
        s.rows[0].errorMessage = QStringLiteral("Failed to open camera.");
    });
    EXPECT_TRUE(dialogOpen());
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(dialog->progressLabel()->text(), "Completed");
}

TEST_F(GmslMarginScreenDialogTest, AFailedBatchWithResultsHandsOverOnceOnTheActivePage) {
    // Built by hand instead of through update(), which would settle after the first set() and let
    // the hand-off finish before the second one arrives.
    GmslMarginBatchState failed = batch->state();
    failed.batchStatus = GmslMarginBatchStatus::failed;
    failed.rows[0] = measuredRow("/dev/video0", 310, 150);
    failed.rows[1] = measuredRow("/dev/video2", 240, 62);
    failed.activeResultDevicePath = QStringLiteral("/dev/video2");
    batch->set(failed);
    // A second end of a batch before the hand-off has run does not hand over again.
    failed.batchStatus = GmslMarginBatchStatus::completed;
    batch->set(failed);
    test::settle();
    EXPECT_FALSE(dialogOpen());
    ASSERT_EQ(opened.size(), 1u);
    // The context is the navigator the dialog was opened on, which outlives the dialog that the
    // hand-off closes.
    EXPECT_EQ(opened[0].context, navigator);
    ASSERT_EQ(opened[0].pages.size(), 2u);
    EXPECT_EQ(opened[0].pages[1].devicePath, "/dev/video2");
    // Both cameras have a page and /dev/video2 is the active one, so the results open on the
    // second page.
    EXPECT_EQ(opened[0].initialIndex, 1);
}

TEST_F(GmslMarginScreenDialogTest, HandOffOnTheFirstPageWhenTheActiveCameraHasNone) {
    // The active path names a camera without a result. The single page belongs to /dev/video2, so
    // the index falls back to 0.
    update([](GmslMarginBatchState& s) {
        s.batchStatus = GmslMarginBatchStatus::completed;
        s.rows[1] = measuredRow("/dev/video2", 310, 150);
        s.activeResultDevicePath = QStringLiteral("/dev/video0");
    });
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].initialIndex, 0);
    EXPECT_FALSE(dialogOpen());
}

TEST_F(GmslMarginScreenDialogTest, CameraNamesArePlainTextAndDemonstrationsAreMarked) {
    // A QLabel guesses its text format by default and would render these tags. The name comes from
    // the device, so it must appear letter for letter, both in the label and in the checkbox's
    // accessible name.
    const QString markup = QStringLiteral("<b>GM2</b><img src=x>");
    update([&](GmslMarginBatchState& s) {
        s.rows[0] = readyRow("/dev/video0", markup);
        // Its label gains " (simulated)" after the name, while the row with the ordinary path
        // shows its name unchanged.
        GmslMarginCameraRow demo = readyRow(kFakePath, QStringLiteral("PDA-GM2-DEV-01"));
        demo.interfaceType = ZnCameraInterfaceType::usb;
        s.rows[1] = demo;
    });
    QWidget* row = find<QWidget>(QStringLiteral("gmslRow:/dev/video0"));
    ASSERT_NE(row, nullptr);
    auto* name = row->findChild<QLabel*>(QStringLiteral("gmslRowName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(name->text(), markup);
    EXPECT_EQ(find<GmslMarginCheckbox>(QStringLiteral("gmslRowCheckbox:/dev/video0"))->accessibleName(),
              QStringLiteral("Select camera ") + markup);
    auto* demoName = find<QWidget>(QStringLiteral("gmslRow:") + kFakePath)
                         ->findChild<QLabel*>(QStringLiteral("gmslRowName"));
    EXPECT_EQ(demoName->text(), "PDA-GM2-DEV-01 (simulated)");
}

TEST_F(GmslMarginScreenDialogTest, EmptyTableShowsTheMessage) {
    // With no rows the table is hidden and the message takes its place.
    update([](GmslMarginBatchState& s) {
        s.rows.clear();
        s.discoveryStatus = GmslMarginDiscoveryStatus::preparing;
    });
    EXPECT_TRUE(dialog->emptyLabel()->isVisible());
    EXPECT_FALSE(dialog->deviceTable()->isVisible());
    EXPECT_EQ(dialog->emptyLabel()->text(), "Preparing cameras...");
    // The error has a label of its own: it appears next to the empty-table message and does not
    // replace it.
    update([](GmslMarginBatchState& s) {
        s.discoveryStatus = GmslMarginDiscoveryStatus::idle;
        s.errorMessage = QStringLiteral("Select at least one GMSL camera.");
    });
    EXPECT_EQ(dialog->emptyLabel()->text(), "No local cameras found.");
    EXPECT_TRUE(dialog->errorLabel()->isVisible());
    EXPECT_EQ(dialog->errorLabel()->text(), "Select at least one GMSL camera.");
}

TEST(GmslMarginScreenCheckbox, LightPaletteFollowsValueAndInteraction) {
    // The box is never shown; the colours are read from its getters. The click callback does
    // nothing because no click is made here.
    GmslMarginCheckbox box([] {});
    EXPECT_EQ(box.fillColor(), QColor(Qt::white));
    EXPECT_EQ(box.borderColor(), QColor(0x16, 0x5F, 0x97));
    EXPECT_EQ(box.borderWidth(), 1);
    box.setValue(KitCheckValue::mixed);
    EXPECT_EQ(box.fillColor(), QColor(0xF5, 0x63, 0x23));
    EXPECT_EQ(box.borderColor(), QColor(0xF5, 0x63, 0x23));
    // The value is still mixed, so this checks that the disabled colours win over the orange of a
    // set box.
    box.setEnabled(false);
    EXPECT_EQ(box.fillColor(), QColor(0xEC, 0xEF, 0xF3));
    EXPECT_EQ(box.borderColor(), QColor(0x55, 0x60, 0x69));
}

// ---- the panel over the simulated camera SDK ----

class IdleGmslScreenBralixDiscovery final : public BackgroundBralixDiscoveryService {
public:
    // Finishes at once without calling either callback, so no device is ever reported through this
    // service during the panel test.
    QCoro::Task<void> start(BackgroundBralixDiscoveryConfig, DevicesCallback, ErrorCallback) override {
        co_return;
    }
    QCoro::Task<void> stop() override { co_return; }
    // Claims to be running although nothing is, so a caller that asks finds discovery already
    // started.
    bool isRunning() const override { return true; }
};

// The Labs panel as a user drives it over the three-camera rig: open the tool, pick all, 3 runs,
// Run, and the results come up in place of the batch dialog.
TEST(GmslMarginScreenPanel, PanelRunsTheRigAndHandsOverToTheResults) {
    // The scenario path is a macro that has to be defined for this target when it is compiled. A
    // file that cannot be opened ends the test here, with the path in the message.
    QFile file(QStringLiteral(ZV_GMSL_RIG_SCENARIO));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << ZV_GMSL_RIG_SCENARIO;
    // Declared before the host, so this function lets go of the host before the directory given to
    // the SDK loader is removed.
    QTemporaryDir dir;
    auto host = std::make_shared<PluginHost>();
    const QString loadError = test::loadSimulatedSdk(*host, dir, file.readAll());
    ASSERT_TRUE(loadError.isEmpty()) << loadError.toStdString();
    {
        // The inner scope makes the window and the container go away before host->shutdown()
        // below. The window is declared after the container, so the panel, which was built on a
        // reference to the container, is destroyed first.
        ProviderContainer container;
        // The overrides are in place before the panel is built, so its first reads of these
        // providers already get the replacements.
        container.overrideWith(pluginHostProvider, host);
        container.overrideWith<PreferenceStore>(preferenceStoreProvider,
                                                std::make_shared<InMemoryPreferenceStore>());
        container.overrideWith<BackgroundBralixDiscoveryService>(
            backgroundBralixDiscoveryServiceProvider, std::make_shared<IdleGmslScreenBralixDiscovery>());
        QWidget window;
        window.resize(1100, 800);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* content = new GmslMarginContent(container);
        layout->addWidget(new RootNavigator(content));
        window.show();
        test::settle();
        // The dialog must not exist until the button has been clicked.
        EXPECT_EQ(window.findChild<GmslMarginBatchDialog*>(), nullptr);

        auto* open = content->findChild<QWidget*>(QStringLiteral("gmslLinkMarginButton"));
        ASSERT_NE(open, nullptr);
        QTest::mouseClick(open, Qt::LeftButton, {}, open->rect().center());
        test::settle();
        // Guarded, because the dialog closes during the hand-off and may be deleted while this
        // test still refers to it.
        QPointer<GmslMarginBatchDialog> dialog = window.findChild<GmslMarginBatchDialog*>();
        ASSERT_NE(dialog.data(), nullptr);
        // Joins path and label, as in "/dev/video0 Ready", so one comparison covers the order and
        // status of the rows and a timeout prints how far each camera got.
        const auto statuses = [&] {
            QStringList out;
            for (const auto& row : dialog->viewModel().rows)
                out << row.devicePath + QLatin1Char(' ') + row.statusLabel;
            return out;
        };
        // Ready labels alone are not enough: while the view model is busy the controls are
        // disabled and the clicks that follow would do nothing. Waits for up to 15 seconds.
        ASSERT_TRUE(test::waitUntil(
            [&] {
                return statuses() ==
                           QStringList{"/dev/video0 Ready", "/dev/video2 Ready", "/dev/video4 Ready"} &&
                       !dialog->viewModel().busy;
            },
            15000))
            << statuses().join(QStringLiteral("; ")).toStdString();

        const auto click = [](QWidget* w) {
            ASSERT_NE(w, nullptr);
            QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
            test::settle();
        };
        click(dialog->findChild<QWidget*>(QStringLiteral("gmslSelectAllCheckbox")));
        auto* runs = dialog->findChild<ThemedDropdown*>(QStringLiteral("gmslRunsDropdown"));
        ASSERT_NE(runs, nullptr);
        runs->toggleDropdown();
        test::settle();
        ASSERT_EQ(runs->menuItems().size(), 5);
        // The third entry, for 3 runs. The check after it stops the test if the choice did not
        // reach the view model.
        click(runs->menuItems()[2]);
        ASSERT_EQ(dialog->viewModel().toolbar.selectedRunCountIndex, 2);

        // Every status a row shows on the way, in the order seen.
        QStringList seen;
        // Watched from here on, so the tool stays alive after the batch dialog has closed and its
        // result pages can still be read. It has to be released again before the check that the
        // notifier is gone.
        auto viewModel = container.read(gmslMarginBatchViewModelProvider).watch();
        // Ties the listener to this object. It is declared after seen, so it is destroyed before
        // the list the callback writes to.
        QObject context;
        // Attached before Run is clicked, so the short-lived "Queued" is not missed. A label is
        // kept once for all cameras together, so seen holds the order of first appearance.
        viewModel->listen(&context,
                          [&](const GmslMarginBatchViewModel&, const GmslMarginBatchViewModel& next) {
                              for (const auto& row : next.rows) {
                                  if (!seen.contains(row.statusLabel)) seen << row.statusLabel;
                              }
                          });
        click(dialog->findChild<QWidget*>(QStringLiteral("gmslRunButton")));
        QWidget* ok = nullptr;
        // The condition also stores the button it finds in ok, so the pointer is set as soon as
        // the wait succeeds. On a timeout the labels seen so far show where the run stopped.
        ASSERT_TRUE(test::waitUntil(
            [&] { return (ok = window.findChild<QWidget*>(QStringLiteral("gmslResultsOkButton"))); }, 20000))
            << seen.join(QStringLiteral(", ")).toStdString();
        test::settle();
        EXPECT_TRUE(dialog.isNull() || !dialog->isVisible()) << "the batch dialog made way for the results";
        EXPECT_TRUE(seen.contains("Queued") && seen.contains("Running") && seen.contains("PASS") &&
                    seen.contains("FAIL"))
            << seen.join(QStringLiteral(", ")).toStdString();
        // Which percentages turn up depends on timing, so one label ending in a percent sign is
        // enough.
        EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const QString& s) { return s.endsWith('%'); }));
        const auto pages = viewModel->state().resultPages;
        ASSERT_EQ(pages.size(), 3u);
        // The third page is the third camera. Its reverse value of 62 lies under the minimum of
        // 90, so it accounts for a FAIL among the labels.
        EXPECT_EQ(pages[2].result, (GmslMarginResult{240, 62}));

        // The click may delete the button, so the wait below asks the guard and not the raw
        // pointer.
        QPointer<QWidget> okGuard(ok);
        click(ok);
        EXPECT_TRUE(test::waitUntil([&] { return okGuard.isNull() || !okGuard->isVisible(); }))
            << "OK closes the results";
        // The tool lets its cameras go once nothing holds it, before the SDK goes away.
        viewModel.reset();
        // Polled, because the release need not be complete when reset() returns. The provider is
        // read here without watch(), so the check does not take hold of the notifier itself.
        EXPECT_TRUE(
            test::waitUntil([&] { return !container.read(gmslMarginBatchNotifierProvider).isAlive(); }));
        // The notifier being gone is not the end of it: the session store must have dropped its
        // prepared cameras too before the container is disposed.
        EXPECT_TRUE(test::waitUntil(
            [&] { return container.read(gmslMarginSessionStoreProvider).preparedRows().isEmpty(); }));
        test::settle(20);
        container.disposeAll();
    }
    // Comes last, when the panel, the container and the prepared cameras that used the SDK are
    // gone.
    host->shutdown();
}

}  // namespace
}  // namespace zv
