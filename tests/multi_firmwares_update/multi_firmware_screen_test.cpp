// The batch firmware update screen: its view models as tables of states, and the panel itself over
// the real state holder (scripted cameras), offscreen.
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "features/multi_firmwares_update/presentation/state/multi_firmware_batch_reducer.h"
#include "features/multi_firmwares_update/presentation/view_models/multi_firmwares_update_view_model.h"
#include "features/multi_firmwares_update/presentation/widgets/multi_firmware_themed_checkbox.h"
#include "features/multi_firmwares_update/presentation/widgets/multi_firmwares_update_content.h"
#include "features/workspace_layout/presentation/widgets/workspace_labs_multi_firmware_section.h"
#include "multi_firmware_state_harness.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "presentation/widgets/dropdowns/themed_dropdown.h"

namespace zv::test {
namespace {

using Prep = MultiFirmwarePrepareStatus;
using Task = MultiFirmwareTaskStatus;
using Value = MultiFirmwareSelectionValue;

// The stable and beta helpers leave the MCU type at none, so versions in these tables differ by
// number and channel alone.
FirmwareVersion stable(const QString& v) {
    return FirmwareVersion{v, FirmwareChannel::stable, FirmwareMcuType::none};
}
FirmwareVersion beta(const QString& v) {
    return FirmwareVersion{v, FirmwareChannel::beta, FirmwareMcuType::none};
}

// A ready USB camera with a UVC update pending.
MultiFirmwareCameraRow usbRow(const QString& path, int index = 0) {
    // Starts from the row a camera has while it is being prepared and fills in what preparation
    // would add. Tests copy this row and change one or two fields, so a new default here shifts
    // the expectations of nearly every table below.
    MultiFirmwareCameraRow r = MultiFirmwareCameraRow::preparing(QStringLiteral("HZC-AR0234-C"), path, index);
    r.interfaceType = ZnCameraInterfaceType::usb;
    r.prepareStatus = Prep::ready;
    r.currentUvcVersion = QStringLiteral("1.0");
    r.currentSensorVersion = QStringLiteral("2.0");
    r.uvcVersions = {stable(QStringLiteral("1.0")), stable(QStringLiteral("1.1"))};
    r.sensorVersions = {stable(QStringLiteral("2.0"))};
    // Target 1.1 over the installed 1.0 is what makes this row updatable. Setting the target back
    // to 1.0 is how the tests below get a row with nothing pending.
    r.selectedUvcTarget = stable(QStringLiteral("1.1"));
    // Equal to the installed sensor version, so the sensor slot adds no pending work. The
    // interface table relies on this: without a UVC slot the same row has nothing left to update.
    r.selectedSensorTarget = stable(QStringLiteral("2.0"));
    r.statusMessage = QStringLiteral("Ready");
    return r;
}

// Checks the "select all" box and the start button together, because both are derived from the
// same two sets: the rows that can be updated and the paths that are selected. Only their overlap
// is counted, so a selected path without pending work changes neither the label nor the box.
TEST(MultiFirmwareScreenViewModel, ToolbarCountsSelectionAndLabels) {
    MultiFirmwareCameraRow deferred = usbRow("/dev/b", 1);
    // A deferred camera still counts as updatable. With /dev/a ready, /dev/b deferred and /dev/c
    // without pending work, the expected count is 2.
    deferred.prepareStatus = Prep::deferred;
    MultiFirmwareCameraRow current = usbRow("/dev/c", 2);
    current.selectedUvcTarget = stable(QStringLiteral("1.0"));  // nothing pending
    struct Case {
        const char* name;
        QSet<QString> selected;
        MultiFirmwareBatchStatus batch;
        Value value;
        bool clear;
        QString label;
        bool start;
    };
    // With two updatable rows, one selected gives mixed and two give checked. A click on a mixed
    // box completes the selection instead of clearing it, hence clear is false there. A completed
    // batch does not block a new start, while a running one does and also replaces the count in
    // the label.
    const QList<Case> cases = {
        {"none selected",
         {},
         MultiFirmwareBatchStatus::idle,
         Value::unchecked,
         false,
         "Update Selected",
         false},
        {"some",
         {"/dev/a"},
         MultiFirmwareBatchStatus::idle,
         Value::mixed,
         false,
         "Update Selected (1)",
         true},
        {"all",
         {"/dev/a", "/dev/b"},
         MultiFirmwareBatchStatus::completed,
         Value::checked,
         true,
         "Update Selected (2)",
         true},
        // A selected path that cannot be updated does not count, yet clearing stays allowed.
        {"only a stale path",
         {"/dev/c"},
         MultiFirmwareBatchStatus::idle,
         Value::unchecked,
         false,
         "Update Selected",
         false},
        {"busy", {"/dev/a"}, MultiFirmwareBatchStatus::running, Value::mixed, false, "Updating...", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MultiFirmwaresUpdateState s;
        s.discoveryStatus = MultiFirmwareDiscoveryStatus::ready;
        // The same three rows serve every case, so the outcome depends on the selection and the
        // batch status alone.
        s.rows = {usbRow("/dev/a"), deferred, current};
        s.selectedDevicePaths = c.selected;
        s.batchStatus = c.batch;
        const auto vm = MultiFirmwareToolbarViewModel::fromState(s);
        EXPECT_EQ(vm.updatableCount, 2);
        EXPECT_EQ(vm.selectionValue(), c.value);
        EXPECT_EQ(vm.shouldClearSelection(), c.clear);
        EXPECT_EQ(vm.primaryActionLabel(), c.label);
        EXPECT_EQ(vm.startAllowed, c.start);
        // Clearing looks at the raw selection, not at the updatable part of it: in the stale path
        // case nothing counts as selected, yet clearing is allowed.
        EXPECT_EQ(vm.clearAllowed, !vm.busy && !c.selected.isEmpty());
    }
    MultiFirmwaresUpdateState none;
    // The only row has nothing pending, so the box has nothing it could select. That is the
    // difference from the stale path case above, where two updatable rows remain and a click
    // selects them instead of clearing.
    none.rows = {current};
    none.selectedDevicePaths = {"/dev/c"};
    const auto vm = MultiFirmwareToolbarViewModel::fromState(none);
    EXPECT_EQ(vm.selectionValue(), Value::unchecked);
    EXPECT_TRUE(vm.shouldClearSelection());  // clear allowed is all that is left
    EXPECT_EQ(vm.primaryActionSemanticLabel(),
              QStringLiteral("Update Selected. 0 updatable devices selected."));
}

// The fraction is finished tasks over all tasks, for example 1 of 4 gives 0.25, and a total of
// zero has to give 0 rather than a division by zero. The label and tone also look at the rows,
// since the batch status alone cannot tell a plain completion from one with a failed step.
TEST(MultiFirmwareScreenViewModel, OverallProgressByBatchStatus) {
    MultiFirmwareCameraRow failed = usbRow("/dev/a");
    failed.taskStatus = Task::failed;
    // Flashed, but its bridge reset failed afterwards.
    MultiFirmwareCameraRow resetFailed = usbRow("/dev/a");
    // The task status stays completed because the image was written; the error message beside it
    // is what marks the failed step. A view that looked at the status alone would report a plain
    // success.
    resetFailed.taskStatus = Task::completed;
    resetFailed.errorMessage = QStringLiteral("UVC reset failed: Failed to reset UVC (code: -5)");
    MultiFirmwareCameraRow completed = usbRow("/dev/a");
    completed.taskStatus = Task::completed;
    struct Case {
        MultiFirmwareBatchStatus status;
        int done, total;
        QList<MultiFirmwareCameraRow> rows;
        QString label;
        MultiFirmwareProgressTone tone;
        double fraction;
    };
    // Failures are counted by row, not by task: three finished tasks with one marked row read "1
    // step failed". A failed batch without any failed row falls back to "Update failed", and with
    // two such rows it says "2 failed".
    const QList<Case> cases = {
        {MultiFirmwareBatchStatus::idle, 0, 0, {}, "Idle", MultiFirmwareProgressTone::idle, 0},
        {MultiFirmwareBatchStatus::planning,
         0,
         0,
         {},
         "Planning update",
         MultiFirmwareProgressTone::running,
         0},
        {MultiFirmwareBatchStatus::running,
         1,
         4,
         {},
         "Updating 1 of 4",
         MultiFirmwareProgressTone::running,
         0.25},
        {MultiFirmwareBatchStatus::completed,
         4,
         4,
         {completed},
         "Completed",
         MultiFirmwareProgressTone::completed,
         1},
        {MultiFirmwareBatchStatus::completed,
         3,
         3,
         {resetFailed, completed},
         "Completed, 1 step failed",
         MultiFirmwareProgressTone::completedWithFailures,
         1},
        {MultiFirmwareBatchStatus::completed,
         2,
         2,
         {resetFailed, resetFailed},
         "Completed, 2 steps failed",
         MultiFirmwareProgressTone::completedWithFailures,
         1},
        {MultiFirmwareBatchStatus::failed,
         1,
         3,
         {},
         "Update failed",
         MultiFirmwareProgressTone::failed,
         1.0 / 3},
        {MultiFirmwareBatchStatus::failed,
         0,
         3,
         {failed, failed},
         "2 failed",
         MultiFirmwareProgressTone::failed,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        MultiFirmwaresUpdateState s;
        s.batchStatus = c.status;
        s.completedTaskCount = c.done;
        s.totalTaskCount = c.total;
        for (int i = 0; i < c.rows.size(); ++i) {
            MultiFirmwareCameraRow r = c.rows[i];
            // The sample rows share /dev/a, and a row is looked up by its path, so each copy gets
            // a path of its own before it joins the state.
            r.devicePath = QStringLiteral("/dev/f%1").arg(i);
            s.rows << r;
        }
        const auto vm = MultiFirmwareProgressViewModel::fromState(s);
        EXPECT_EQ(vm.label, c.label);
        EXPECT_EQ(vm.tone, c.tone);
        EXPECT_DOUBLE_EQ(vm.fraction, c.fraction);
    }
    // The dot says it: green only for a plain completion, orange when a step failed.
    const QColor button(0x12, 0x34, 0x56);
    EXPECT_EQ(multiFirmwareProgressToneColor(MultiFirmwareProgressTone::completed, button),
              QColor(0x3F, 0xA2, 0x52));
    EXPECT_EQ(multiFirmwareProgressToneColor(MultiFirmwareProgressTone::completedWithFailures, button),
              QColor(0xF5, 0x63, 0x23));
}

// One row carries a preparation status, a task status, a progress, a status message and an error
// message. This table fixes which of them wins in the status column, and in which tone.
TEST(MultiFirmwareScreenViewModel, RowStatusLabelAndTone) {
    struct Case {
        const char* name;
        // Applied to a fresh updatable row, so a case names only what differs. Whatever it leaves
        // alone stays in place, such as the "Ready" message, which a failed task must not show.
        std::function<void(MultiFirmwareCameraRow&)> change;
        QString label;
        MultiFirmwareStatusTone tone;
        double fraction;
    };
    // A running task shows its message until the first percent arrives, then the number: at 0 the
    // text "Preparing firmware", at 37 the text "37%" with a fraction of 0.37. A row with nothing
    // pending says so even though its own message still reads "Ready".
    const QList<Case> cases = {
        {"updatable", [](auto&) {}, "Ready", MultiFirmwareStatusTone::success, 0},
        {"nothing pending", [](auto& r) { r.selectedUvcTarget = stable(QStringLiteral("1.0")); },
         "No update needed", MultiFirmwareStatusTone::noUpdateNeeded, 0},
        {"running at 0 %",
         [](auto& r) {
             r.taskStatus = Task::running;
             r.statusMessage = QStringLiteral("Preparing firmware");
         },
         "Preparing firmware", MultiFirmwareStatusTone::success, 0},
        {"running at 37 %",
         [](auto& r) {
             r.taskStatus = Task::running;
             r.progress = 37;
         },
         "37%", MultiFirmwareStatusTone::success, 0.37},
        {"failed task",
         [](auto& r) {
             // The status message is still "Ready" here, so the case also proves that the error
             // text takes its place.
             r.taskStatus = Task::failed;
             r.errorMessage = QStringLiteral("Exception: flash broke");
         },
         "Exception: flash broke", MultiFirmwareStatusTone::failure, 0},
        {"preparing",
         [](auto& r) {
             r.prepareStatus = Prep::preparing;
             r.statusMessage = "Preparing";
         },
         "Preparing", MultiFirmwareStatusTone::warning, 0},
        {"deferred",
         [](auto& r) {
             r.prepareStatus = Prep::deferred;
             r.statusMessage = "Preview will close before update";
         },
         "Preview will close before update", MultiFirmwareStatusTone::warning, 0},
        {"preparation failed",
         [](auto& r) {
             r.prepareStatus = Prep::failed;
             r.errorMessage = QStringLiteral("no camera");
         },
         "no camera", MultiFirmwareStatusTone::failure, 0},
        {"disconnected",
         [](auto& r) {
             r.prepareStatus = Prep::disconnected;
             // A lost camera is both disconnected and blocked. The expected tone is the disabled
             // one, not failure: the row is out of play, but no update went wrong on it.
             r.taskStatus = Task::blocked;
             r.statusMessage = QStringLiteral("Disconnected");
         },
         "Disconnected", MultiFirmwareStatusTone::disabled, 0},
        {"completed",
         [](auto& r) {
             r.taskStatus = Task::completed;
             r.progress = 100;
             r.statusMessage = QStringLiteral("Sensor completed");
         },
         "Sensor completed", MultiFirmwareStatusTone::success, 1},
        // Written, but the camera was not restarted into it: said in the row, not shown as a success.
        {"completed, bridge reset failed",
         [](auto& r) {
             r.taskStatus = Task::completed;
             r.progress = 100;
             r.statusMessage = QStringLiteral("Sensor completed");
             // The row passes through the real reducer instead of being given a ready-made error,
             // so the case covers the whole way from the batch event to the text on screen. The
             // event finds its row by device path, therefore the state has to hold this very row.
             MultiFirmwaresUpdateState state;
             state.rows = {r};
             r = reduceMultiFirmwareBatch(
                     state, MultiFirmwareUvcResetFailed{r.devicePath,
                                                        QStringLiteral("Failed to reset UVC (code: -5)")})
                     .rows.first();
         },
         "UVC reset failed: Failed to reset UVC (code: -5). Unplug the camera and plug it in again to start "
         "the new firmware, then select it again.",
         MultiFirmwareStatusTone::warning, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MultiFirmwareCameraRow r = usbRow("/dev/a");
        c.change(r);
        // The first argument is the busy flag. It is false here, so the label and tone come from
        // the row's own fields even in the cases with a running task.
        const auto vm = MultiFirmwareCameraRowViewModel::fromRow(false, false, r);
        EXPECT_EQ(vm.statusLabel, c.label);
        EXPECT_EQ(vm.statusTone, c.tone);
        EXPECT_DOUBLE_EQ(vm.progressFraction, c.fraction);
    }
    EXPECT_EQ(multiFirmwareStatusToneColor(MultiFirmwareStatusTone::noUpdateNeeded),
              QColor(0xB5, 0xCC, 0xD8));
}

// The interface decides which of the two firmware slots a camera has: USB has both, MIPI has the
// sensor alone, Ethernet and an unknown interface have neither.
TEST(MultiFirmwareScreenViewModel, TargetSlotsByInterface) {
    struct Case {
        std::optional<ZnCameraInterfaceType> type;
        QString label;
        std::optional<QString> icon;
        bool uvc, sensor;
    };
    // Only USB and MIPI have an icon. Another known interface falls back to its SDK name without
    // one, and a row whose interface is not known yet shows a dash.
    const QList<Case> cases = {
        {ZnCameraInterfaceType::usb, "USB", QStringLiteral("usb-icon"), true, true},
        {ZnCameraInterfaceType::mipiCsi2, "MIPI", QStringLiteral("mipi-interface"), false, true},
        {ZnCameraInterfaceType::ethernet, znSdkName(ZnCameraInterfaceType::ethernet), std::nullopt, false,
         false},
        {std::nullopt, "-", std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        MultiFirmwareCameraRow r = usbRow("/dev/a");
        r.interfaceType = c.type;
        const auto vm = MultiFirmwareCameraRowViewModel::fromRow(false, true, r);
        EXPECT_EQ(vm.interfaceLabel, c.label);
        EXPECT_EQ(vm.interfaceIconName, c.icon);
        // Both slots are present for every interface, UVC first and sensor second; one that does
        // not apply is marked as unsupported, not left out. Code that indexes the list depends on
        // this order.
        ASSERT_EQ(vm.targets.size(), 2);
        EXPECT_EQ(vm.targets[0].slotLabel, QStringLiteral("UVC"));
        EXPECT_EQ(vm.targets[0].supported, c.uvc);
        EXPECT_EQ(vm.targets[1].supported, c.sensor);
        EXPECT_EQ(vm.targets[1].semanticLabel, QStringLiteral("Select Sensor target for HZC-AR0234-C"));
        // MIPI supports the sensor slot, yet its checkbox is off here: the sensor target 2.0
        // equals the installed 2.0, and the pending UVC update does not apply to it. A MIPI row
        // with a newer sensor target can be selected, as the panel test with two cameras shows.
        EXPECT_EQ(vm.checkboxEnabled, c.type == ZnCameraInterfaceType::usb);
    }
    // Busy: every checkbox is off, targets show their chosen label and the task status.
    MultiFirmwareCameraRow queued = usbRow("/dev/a");
    queued.taskStatus = Task::queued;
    // The same row that could be ticked when idle loses its checkbox once the first argument says
    // that a batch is running.
    const auto busy = MultiFirmwareCameraRowViewModel::fromRow(true, true, queued);
    EXPECT_FALSE(busy.checkboxEnabled);
    EXPECT_TRUE(busy.targets[0].busy);
    EXPECT_EQ(busy.targets[0].selectedLabel, QStringLiteral("1.1 (latest)"));
    EXPECT_EQ(busy.targets[0].taskStatusLabel, QStringLiteral("Queued"));
    // A failed row cannot choose targets; an empty list is locked with its own hint.
    MultiFirmwareCameraRow failed = usbRow("/dev/a");
    // The version lists are still filled, so the lock comes from the failed preparation and not
    // from a lack of choices.
    failed.prepareStatus = Prep::failed;
    EXPECT_TRUE(MultiFirmwareTargetViewModel::fromRow(false, failed, MultiFirmwareTargetSlot::uvc).locked);
    MultiFirmwareCameraRow empty = usbRow("/dev/a");
    // The target has to go together with the list. With nothing to offer, the slot shows "N/A" and
    // has no selected index, so a caller must not assume index 0.
    empty.uvcVersions.clear();
    empty.selectedUvcTarget.reset();
    const auto none = MultiFirmwareTargetViewModel::fromRow(false, empty, MultiFirmwareTargetSlot::uvc);
    EXPECT_TRUE(none.locked);
    EXPECT_EQ(none.hintText, QStringLiteral("No target"));
    EXPECT_EQ(none.selectedLabel, QStringLiteral("N/A"));
    EXPECT_FALSE(none.selectedIndex.has_value());
}

// The label and the preselected index must agree on which version is the latest, or the drop-down
// would mark one entry and pick another. Both are therefore checked against the same list.
TEST(MultiFirmwareScreenViewModel, VersionLabelsMarkTheLatestAsTheRowPicksIt) {
    struct Case {
        const char* name;
        QList<FirmwareVersion> offered;
        std::optional<FirmwareVersion> target;
        QStringList labels;
        std::optional<int> selected;
    };
    // Versions compare by number, part by part: 1.10 is above 1.2, which a text comparison would
    // reverse. The channel plays no part in the choice, so a beta can be the latest. A target that
    // is not on offer, such as 9.9 among 1.0 and 1.1, falls back to the index of the latest, here
    // 1.
    const QList<Case> cases = {
        {"beta first, stable highest",
         {beta("26.03.00.00"), stable("26.04.00.00")},
         std::nullopt,
         {"26.03.00.00 (beta)", "26.04.00.00 (latest)"},
         1},
        {"a beta is the highest",
         {stable("1.2"), beta("1.10")},
         stable("1.2"),
         {"1.2", "1.10 (latest) (beta)"},
         0},
        // Versions without digits are never preferred over a comparable one ...
        {"junk entry",
         {stable("2.0"), stable("1.5"), stable("abc")},
         std::nullopt,
         {"2.0 (latest)", "1.5", "abc"},
         0},
        // ... and of two such versions the first stays.
        {"no digits at all",
         {stable("alpha"), stable("omega")},
         std::nullopt,
         {"alpha (latest)", "omega"},
         0},
        {"target not offered", {stable("1.0"), stable("1.1")}, stable("9.9"), {"1.0", "1.1 (latest)"}, 1},
        {"nothing offered", {}, std::nullopt, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList labels;
        // The whole list goes in with each version, because being the latest is a property of the
        // list and not of one entry.
        for (const auto& v : c.offered) labels << multiFirmwareVersionLabel(v, c.offered);
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(multiFirmwareSelectedIndex(c.offered, c.target), c.selected);
    }
}

TEST(MultiFirmwareScreenViewModel, EmptyMessageFollowsDiscovery) {
    MultiFirmwaresUpdateState s;
    // Without rows the message depends on discovery: a search under way must not be reported as
    // "no cameras". Once there is a row the message disappears, whatever the discovery status
    // says.
    s.discoveryStatus = MultiFirmwareDiscoveryStatus::preparing;
    EXPECT_EQ(MultiFirmwaresUpdateViewModel::fromState(s).emptyMessage,
              QStringLiteral("Preparing devices..."));
    s.discoveryStatus = MultiFirmwareDiscoveryStatus::idle;
    EXPECT_EQ(MultiFirmwaresUpdateViewModel::fromState(s).emptyMessage,
              QStringLiteral("No local cameras found."));
    s.rows = {usbRow("/dev/a")};
    EXPECT_FALSE(MultiFirmwaresUpdateViewModel::fromState(s).emptyMessage.has_value());
}

TEST(MultiFirmwareScreenCheckbox, LooksFollowValueAndEnabledState) {
    const ThemeColors& theme = ThemeProvider::applicationInstance().currentTheme();
    // The empty callback is enough, since only the looks are checked. A new box is unchecked and
    // enabled, which gives the plain theme colours expected first.
    MultiFirmwareThemedCheckbox box([] {});
    EXPECT_EQ(box.fillColor(theme), theme.secondaryColor);
    EXPECT_EQ(box.borderColor(theme), theme.accentColor);
    box.setValue(Value::mixed);
    EXPECT_EQ(box.fillColor(theme), QColor(0xF5, 0x63, 0x23));
    EXPECT_EQ(box.borderColor(theme), QColor(0xF5, 0x63, 0x23));
    // The value is still mixed at this point, so the grey fill shows that the disabled look wins
    // over the orange one.
    box.setEnabled(false);
    EXPECT_EQ(box.fillColor(theme), QColor(0x55, 0x60, 0x69));
    EXPECT_EQ(box.borderWidth(), 1);
}

class MultiFirmwareScreenTest : public ::testing::Test {
protected:
    // Builds two cameras with three pending tasks between them: UVC 2.1.4 to 2.2.0 and sensor
    // 1.0.9 to 1.1.0 on the USB camera, sensor 5.0 to 5.1 on the MIPI one. The progress text
    // "Updating 0 of 3" below depends on these versions.
    void SetUp() override {
        ASSERT_TRUE(h.downloads.isValid());
        h.addCamera(QStringLiteral("HZC-AR0234-C"), "/dev/video0", "2.1.4", "1.0.9", {"2.1.4", "2.2.0"},
                    {"1.1.0"});
        h.addCamera(QStringLiteral("KROB-AR0821-C"), "/dev/video2", "N/A", "5.0", {}, {"5.1"},
                    QStringLiteral("MIPI_CSI2"));
        // The cameras are synchronised before the panel exists, so its first build already has
        // rows to show.
        ASSERT_TRUE(h.sync(*n));
        content = std::make_unique<MultiFirmwaresUpdateContent>(n);
        content->resize(1000, 700);
        // The panel has to be shown, even offscreen: a child of a hidden window reports itself as
        // not visible, and the row check would then skip every row.
        content->show();
        settle();
    }
    template <class T>
    T* find(const QString& name) const {
        return content->findChild<T*>(name);
    }
    QWidget* rowOf(const QString& path) const {
        // Rows are found by an object name that holds the device path. Look a row up again after a
        // state change instead of keeping the pointer, as its widgets may have been replaced.
        return find<QWidget>(QStringLiteral("multiFirmwareRow:") + path);
    }
    void click(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
    // Every row gets the height it asks for and the table ends with the last row: no row squeezed
    // below its content, no empty band.
    void expectRowsFitTheTable() {
        settle();
        QWidget* table = content->table();
        int bottom = 0;
        // Direct children only, so that widgets nested inside a row are not measured as if they
        // were rows.
        for (QWidget* row : table->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!row->isVisible() || !row->objectName().startsWith(QStringLiteral("multiFirmwareRow:")))
                continue;
            EXPECT_GE(row->height(), row->minimumSizeHint().height()) << row->objectName().toStdString();
            EXPECT_LE(row->height(), row->sizeHint().height()) << row->objectName().toStdString();
            // The bottom of a Qt rectangle is its last pixel line, y + height - 1, which is why
            // the table's height is reduced by one below. In a table 200 high, a last row ending
            // at 197 leaves 2 lines and still passes.
            bottom = std::max(bottom, row->geometry().bottom());
        }
        EXPECT_LE(table->height() - 1 - bottom, 2) << "an empty band under the last row";
        EXPECT_EQ(content->tableViewport()->height(), content->tableViewport()->sizeHint().height());
    }

    MultiFwStateHarness h;
    // Declared after the harness it is made from and before the panel that uses it. Members are
    // destroyed in reverse order, so the panel goes first, then the notifier, then the harness;
    // moving a line here would break that.
    std::shared_ptr<MultiFirmwaresUpdateNotifier> n = h.makeNotifier();
    std::unique_ptr<MultiFirmwaresUpdateContent> content;
};

// Drives one batch through the panel alone: select all, press update, look at the busy table, end
// every flash, then clear the selection. The header box and the button are looked up once and
// kept, while the rows are fetched anew.
TEST_F(MultiFirmwareScreenTest, SelectAllThenUpdateRunsTheBatchFromThePanel) {
    auto* header = find<MultiFirmwareThemedCheckbox>(QStringLiteral("multiFirmwareSelectAllCheckbox"));
    auto* button = find<ThemedTextButton>(QStringLiteral("multiFirmwareUpdateButton"));
    ASSERT_TRUE(header && button);
    EXPECT_TRUE(button->isEffectivelyDisabled());
    EXPECT_EQ(header->accessibleName(), QStringLiteral("Select all updatable cameras"));

    expectRowsFitTheTable();
    click(header);
    EXPECT_EQ(n->state().selectedDevicePaths.size(), 2);
    EXPECT_EQ(header->value(), Value::checked);
    EXPECT_EQ(header->accessibleName(), QStringLiteral("Clear selected cameras"));
    EXPECT_EQ(button->params().text, QStringLiteral("Update Selected (2)"));
    ASSERT_FALSE(button->isEffectivelyDisabled());

    // While flashing: no drop-downs, no checkbox, the button reads "Updating...".
    bool sawBusyTable = false;
    h.batch = QCoro::Task<>();
    // Calls the button's own handler directly. The flashes stay open until the test finishes them,
    // so the busy look can be inspected for as long as needed.
    button->params().onPressed();
    ASSERT_TRUE(waitUntil([&] { return h.repo->openFlashes() > 0; }));
    settle();
    // The four signs of a busy panel are read together while no flash has finished, hence "0 of
    // 3".
    sawBusyTable = rowOf("/dev/video0")->findChildren<ThemedDropdown*>().isEmpty() &&
                   !find<MultiFirmwareThemedCheckbox>("multiFirmwareRowCheckbox:/dev/video0")->isEnabled() &&
                   button->params().text == QStringLiteral("Updating...") &&
                   content->toolbar()->progressLabel()->text() == QStringLiteral("Updating 0 of 3");
    EXPECT_TRUE(sawBusyTable);
    expectRowsFitTheTable();
    // One pass cannot end the batch: the USB camera's sensor flash starts only after its UVC flash
    // is over. Each round ends the flashes that are open, then waits until another one starts or
    // the batch is done.
    while (h.repo->openFlashes() > 0 || n->isBatchInProgress()) {
        for (const auto& f : h.repo->flashes) {
            if (!f.progress.isClosed()) h.repo->finish(f.devicePath, f.kind);
        }
        waitUntil([&] { return h.repo->openFlashes() > 0 || !n->isBatchInProgress(); });
    }
    settle();
    EXPECT_EQ(content->toolbar()->progressLabel()->text(), QStringLiteral("Completed"));
    EXPECT_DOUBLE_EQ(content->toolbar()->progressBar()->fraction(), 1.0);
    expectRowsFitTheTable();

    click(header);
    EXPECT_TRUE(n->state().selectedDevicePaths.isEmpty());
}

TEST_F(MultiFirmwareScreenTest, EachInterfaceShowsItsSlotsAndATargetChoiceReachesTheState) {
    QWidget* mipi = rowOf("/dev/video2");
    ASSERT_NE(mipi, nullptr);
    QWidget* uvcLine = mipi->findChild<QWidget*>("multiFirmwareTarget:/dev/video2:uvc");
    QWidget* sensorLine = mipi->findChild<QWidget*>("multiFirmwareTarget:/dev/video2:sensor");
    ASSERT_TRUE(uvcLine && sensorLine);
    // The UVC line is still there for a MIPI camera, with a placeholder instead of a drop-down.
    // This is the widget side of the unsupported slot in the view model.
    EXPECT_NE(uvcLine->findChild<QWidget*>("multiFirmwareTargetUnsupported"), nullptr);
    EXPECT_EQ(uvcLine->findChild<ThemedDropdown*>(), nullptr);
    ASSERT_NE(sensorLine->findChild<ThemedDropdown*>(), nullptr);
    auto* icon = mipi->findChild<QWidget*>("multiFirmwareInterfaceIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->accessibleName(), QStringLiteral("MIPI interface"));

    auto* usbUvc = rowOf("/dev/video0")->findChild<QWidget*>("multiFirmwareTarget:/dev/video0:uvc");
    auto* dropdown = usbUvc->findChild<ThemedDropdown*>();
    ASSERT_NE(dropdown, nullptr);
    EXPECT_EQ(dropdown->config().items, (QStringList{"2.1.4", "2.2.0 (latest)"}));
    // Nobody has chosen yet: the preselected entry is the latest version, 2.2.0 at index 1, and
    // not the installed 2.1.4 at index 0.
    EXPECT_EQ(dropdown->config().selectedIndex, 1);
    EXPECT_EQ(dropdown->accessibleName(), QStringLiteral("Select UVC target for HZC-AR0234-C"));
    dropdown->toggleDropdown();
    settle();
    ASSERT_EQ(dropdown->menuItems().size(), 2);
    // Picks the installed version, 2.1.4, over the preselected one. The choice has to travel to
    // the notifier's state first and come back as a new index in the panel, so both ends are
    // checked.
    click(dropdown->menuItems().at(0));
    ASSERT_TRUE(
        waitUntil([&] { return n->state().row("/dev/video0")->selectedUvcTarget->version == "2.1.4"; }));
    settle();
    // Fetched again because the state change may have rebuilt the row; the earlier drop-down
    // pointer must not be used from here on.
    auto* fresh = rowOf("/dev/video0")->findChild<QWidget*>("multiFirmwareTarget:/dev/video0:uvc");
    EXPECT_EQ(fresh->findChild<ThemedDropdown*>()->config().selectedIndex, 0);
}

TEST_F(MultiFirmwareScreenTest, NarrowRoomScrollsTheTableAndStacksTheToolbar) {
    struct Case {
        int width;
        bool stacked;
        bool scrolls;
    };
    // The toolbar stacks below 760 px of its own width: a panel of 792 leaves 760 and stays on one
    // line, 791 leaves 759 and stacks. The table scrolls later, once the room falls under its
    // least width of 560: 759 is enough, the 400 left by 432 is not.
    for (const Case& c :
         {Case{1000, false, false}, Case{792, false, false}, Case{791, true, false}, Case{432, true, true}}) {
        SCOPED_TRACE(c.width);
        // 16 px of padding on each side: the toolbar has width - 32.
        content->resize(c.width, 700);
        settle();
        EXPECT_EQ(content->toolbar()->width(), c.width - 32);
        EXPECT_EQ(content->toolbar()->isStacked(), c.stacked);
        EXPECT_GE(content->table()->width(), 560);
        EXPECT_EQ(content->tableViewport()->horizontalScrollBar()->isVisible(), c.scrolls);
        if (!c.stacked) {
            // Side by side, the progress pane keeps its 380 px at any panel width; the rest of the
            // toolbar takes up the difference.
            EXPECT_EQ(content->toolbar()->progressPane()->width(), 380);
        }
    }
}

TEST_F(MultiFirmwareScreenTest, ErrorsAndTheEmptyTableShowInPlace) {
    // The call itself succeeds although there is nothing to update: the refusal reaches the user
    // as a text in the panel, not as a failed run.
    ASSERT_TRUE(h.runBatch(*n));  // nothing selected
    settle();
    EXPECT_TRUE(content->errorLabel()->isVisible());
    EXPECT_EQ(content->errorLabel()->text(), QStringLiteral("No pending firmware tasks."));
    // Emptying the fake's discovery and synchronising again is how the cameras are unplugged here.
    // The table must then make way for the message instead of staying as an empty frame.
    h.gateway->discovery.clear();
    ASSERT_TRUE(h.sync(*n));
    settle();
    EXPECT_FALSE(content->tableViewport()->isVisible());
    EXPECT_TRUE(content->emptyLabel()->isVisible());
    EXPECT_EQ(content->emptyLabel()->text(), QStringLiteral("No local cameras found."));
}

// Column widths come from what the rows show: four columns where they fit, the status under the
// name in less room, names cut last, and a table that scrolls only when even that is too wide.
TEST(MultiFirmwareTableColumnsPlan, ColumnsFollowContentAndRoom) {
    using C = MultiFirmwareTableColumns;
    // In the order the sums below use them: 120 for the name, 160 for the status, 70 for the
    // current version and 190 for the target.
    const C::Needs needs{120, 160, 70, 190};
    const int card = 70 + C::kCardPadding;
    const int firmwareWide = C::kSlotLabel + card + C::kArrow + 190 + C::kRightRoom;
    // The expected widths are added up from the plan's own constants, so a changed padding moves
    // both sides alike and the test keeps checking the rule rather than one pixel count.
    const int wide = C::kFrame + C::kSelection + (C::kIconSide + C::kIconGap + 120 + C::kRightRoom) +
                     firmwareWide + 160 + C::kRightRoom;
    const int firmwareCompact = C::kSlotLabel + card + C::kCompactArrow + 190 + C::kCompactRightRoom;
    // Neither the status nor the icon adds to this sum: in the compact layout the status sits
    // under the name, and the name column is counted without an icon beside it.
    const int compact = C::kFrame + C::kSelection + 120 + C::kCompactRightRoom + firmwareCompact;
    struct Case {
        const char* name;
        int room;
        bool beside;
        int nameWidth;
        int tableWidth;
    };
    // One pixel less than the wide sum is enough to switch layouts. Spare room is not handed out:
    // with 100 px extra the table keeps its width. In the compact layout the name alone absorbs
    // the shortage, so 20 px too little takes it from 120 to 100, down to its minimum; past that
    // the table stays wider than the room.
    const Case cases[] = {
        {"room for four columns", wide + 100, true, 120, wide},
        {"just enough for four", wide, true, 120, wide},
        {"status under the name", wide - 1, false, 120, compact},
        {"names give way", compact - 20, false, 100, compact - 20},
        {"too narrow: the table scrolls", 300, false, C::kMinimumName, compact - 120 + C::kMinimumName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const C plan = C::plan(needs, c.room);
        EXPECT_EQ(plan.statusBesideDevice, c.beside);
        EXPECT_EQ(plan.nameWidth, c.nameWidth);
        // The argument is a least width for the table. Passing 0 shows the width the plan needs by
        // itself, and the empty plan at the end shows the other side, where the 560 passed in
        // wins.
        EXPECT_EQ(plan.tableWidth(0), c.tableWidth);
        EXPECT_EQ(plan.currentCard, card);
        EXPECT_EQ(plan.targetCell, 190);
        EXPECT_EQ(plan.status == 0, !c.beside);
        EXPECT_EQ(plan.iconSide, c.beside ? C::kIconSide : C::kCompactIconSide);
    }
    // A short status under a long name asks nothing more; a long one wraps within a least width.
    EXPECT_EQ(C::plan({60, 40, 30, 80}, 400).nameWidth, 60);
    EXPECT_FALSE(C::plan({60, 300, 30, 80}, 400).statusBesideDevice);
    // The status asks for 300 under a name of 60. The column grows to the compact status width and
    // no further, and the text wraps inside it. With room for four columns the status has its own,
    // so the name returns to 60.
    EXPECT_EQ(C::plan({60, 300, 30, 80}, 400).nameWidth, C::kCompactStatus);
    EXPECT_EQ(C::plan({60, 300, 30, 80}, 10000).nameWidth, 60);
    EXPECT_EQ(C::plan({}, 0).tableWidth(560), 560);
}

// At the width the Labs tab gives the panel in the default window, the names, every target version,
// the "(test mode)" mark and the statuses show whole; only a name too long for any room is cut, in
// the middle, with the whole name as its tooltip.
TEST(MultiFirmwareScreenWidths, DefaultWindowShowsEveryTextWhole) {
    MultiFwStateHarness h;
    ASSERT_TRUE(h.downloads.isValid());
    h.addCamera(QStringLiteral("AP1302-AR0830-C"), "/dev/video0", "26.00.00.00", "25.00.00.00",
                {"26.00.00.00", "2.3.0-beta.1"}, {"25.02.00.00"});
    // The second camera exists for its name, which is too long for the column. Its versions are
    // short, so the name is the one thing in the row that has to give way.
    h.addCamera(QStringLiteral("UVC-PDA-GM2-1CAM-AR0522-C-WITH-A-VERY-LONG-NAME"), "/dev/video2", "1.0",
                "2.0", {"1.1"}, {"2.1"});
    auto n = h.makeNotifier();
    ASSERT_TRUE(h.sync(*n));
    MultiFirmwaresUpdateContent content(n);
    content.resize(628, 700);  // the Labs tab's multi-firmware body at 1188 x 720
    content.show();
    settle();
    ASSERT_TRUE(waitUntil([&] { return content.findChild<QWidget*>("multiFirmwareRow:/dev/video2"); }));
    settle();
    EXPECT_FALSE(content.tableViewport()->isScrollBarNeeded());

    QWidget* first = content.findChild<QWidget*>("multiFirmwareRow:/dev/video0");
    ASSERT_TRUE(first);
    auto* name = first->findChild<KitElidedLabel*>("multiFirmwareRowName");
    ASSERT_TRUE(name);
    EXPECT_FALSE(name->isElided()) << name->width();
    // The tooltip is there only to give back a text that was cut, so a name shown whole has none.
    EXPECT_TRUE(name->toolTip().isEmpty());
    for (auto* dropdown : first->findChildren<ThemedDropdown*>()) {
        SCOPED_TRACE(dropdown->displayText().toStdString());
        // The field is measured with the table's own font size; another size would make the
        // comparison meaningless.
        EXPECT_GE(dropdown->width(),
                  ThemedDropdown::fieldWidthFor(dropdown->displayText(),
                                                MultiFirmwareTableColumns::kTargetFontSize));
    }
    auto* status = first->findChild<KitElidedLabel*>("multiFirmwareRowStatus");
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->isElided());

    auto* longName = content.findChild<QWidget*>("multiFirmwareRow:/dev/video2")
                         ->findChild<KitElidedLabel*>("multiFirmwareRowName");
    ASSERT_TRUE(longName);
    EXPECT_TRUE(longName->isElided());
    EXPECT_EQ(longName->toolTip(), QStringLiteral("UVC-PDA-GM2-1CAM-AR0522-C-WITH-A-VERY-LONG-NAME"));
    // Reading the first line with value(0) yields an empty string if there is none, so the check
    // below fails cleanly instead of reading past the list.
    const QString shown = longName->shownLines(longName->width()).value(0);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("UVC-")) && shown.endsWith(QStringLiteral("NAME")))
        << shown.toStdString();

    // A written camera whose bridge reset failed: its reason and the way out wrap whole under the name.
    status->setText(
        QStringLiteral("UVC reset failed: Failed to reset UVC (code: -5). Unplug the camera and plug "
                       "it in again to start the new firmware, then select it again."));
    // The text was set on the label directly, so the row has not been laid out for it. The label
    // is given by hand the height it asks for at its present width, as the table would do.
    status->resize(status->width(), status->heightForWidth(status->width()));
    EXPECT_FALSE(status->isElided())
        << status->shownLines(status->width()).join(QLatin1Char('|')).toStdString();

    // A test-mode status, far longer than the column, wraps onto a second line instead of being cut.
    status->setText(QStringLiteral("Sensor completed (test mode)"));
    status->resize(status->width(), status->heightForWidth(status->width()));
    // Two lines is the limit here, so the text has to fit without a third. Joining the shown lines
    // with a space must give back the full sentence, which proves that the break fell between
    // words and nothing was lost.
    status->setMaximumLines(2);
    EXPECT_FALSE(status->isElided());
    EXPECT_EQ(status->shownLines(status->width()).join(QLatin1Char(' ')),
              QStringLiteral("Sensor completed (test mode)"));
}

TEST(MultiFirmwareScreenSection, TheLabsSectionHoldsTheGivenBodyAndFollowsItsHeight) {
    ProviderContainer container;
    // Both pointers are filled in when the section calls the builder. They are declared before the
    // section because the builder holds references to them.
    QWidget* body = nullptr;
    QWidget* filler = nullptr;
    WorkspaceLabsMultiFirmwareSection section(container, [&body, &filler](ProviderContainer&) {
        body = new QWidget();
        auto* column = new QVBoxLayout(body);
        // Without margins the body is exactly as high as its filler, so the 100 and 300 below can
        // be compared directly.
        column->setContentsMargins(0, 0, 0, 0);
        filler = new QWidget(body);
        filler->setFixedHeight(100);
        column->addWidget(filler);
        return body;
    });
    section.resize(900, 800);
    section.show();
    settle();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(section.body()->widget(), body);
    // The section is 800 high, yet the body takes only the 100 its content needs and is not
    // stretched.
    EXPECT_EQ(section.body()->height(), 100);
    filler->setFixedHeight(300);
    // The new height arrives through the layout after the call returns, so it is waited for
    // instead of being read at once.
    ASSERT_TRUE(waitUntil([&] { return section.body()->height() == 300; }));
}

}  // namespace
}  // namespace zv::test
