// The reducer from batch events to rows and statuses, as tables: an event sequence in, the rows
// and the batch out, under the rules of either tool.
#include "features/camera_batch/domain/services/camera_batch_reducer.h"

#include <ostream>
#include <vector>

#include <QStringList>

#include <gtest/gtest.h>

namespace zv {
namespace {

// The order matters: prepareName() uses the value as an index into its table. A new status has to
// be added at the same place in both.
enum class TestPrepare { preparing, ready, deferred, failed, gone };
// Tied by order to the table in taskName(). The last value, blocked, is what the kFailsAtOnce
// rules give a row whose camera is gone; kCountsAsDone uses failed for that.
enum class TestTask { idle, queued, running, completed, failed, blocked };
// Tied by order to discoveryName(). A discovery that ends goes to ready if there are rows to show
// for it and back to idle if there are none.
enum class TestDiscovery { idle, preparing, ready };
// Tied by order to batchName(). A refused start returns from starting to idle, as the case with
// "No pending firmware tasks." shows.
enum class TestBatch { idle, starting, running, completed, failed };

// Adds only a comparison to the shared row; the defaulted operator compares the base with all its
// fields.
struct TestRow : CameraBatchRow<TestPrepare, TestTask> {
    friend bool operator==(const TestRow&, const TestRow&) = default;
};

struct TestState : CameraBatchState<TestRow, TestDiscovery, TestBatch> {
    bool isBatchActive() const {
        // A batch counts as active from its start event on, before any task runs. It stops being
        // active when it completes, fails or is rejected.
        return batchStatus == TestBatch::starting || batchStatus == TestBatch::running;
    }
    friend bool operator==(const TestState&, const TestState&) = default;
};

using Event = CameraBatchEvent<TestRow>;

bool readyRowSelectable(const TestRow& row) {
    // Only a running task rules out a ready row, so one whose task has completed or failed can be
    // picked for another batch.
    return row.prepareStatus == TestPrepare::ready && row.taskStatus != TestTask::running;
}

// The firmware batch's way: the first failure fails the batch; rows that cannot be picked leave
// the selection.
const CameraBatchRules<TestState> kFailsAtOnce{
    .startStatus = TestBatch::starting,
    .gonePrepareStatus = TestPrepare::gone,
    .unusableTaskStatus = TestTask::blocked,
    .taskFailure = CameraBatchTaskFailure::failsBatch,
    .selectable = &readyRowSelectable,
    .unselectingNeedsSelectable = false,
    .putDropsUnselectable = true,
};
// The link-margin tool's way: a failure counts as done and fails the batch at its end.
const CameraBatchRules<TestState> kCountsAsDone{
    .startStatus = TestBatch::starting,
    .gonePrepareStatus = TestPrepare::failed,
    .unusableTaskStatus = TestTask::failed,
    .taskFailure = CameraBatchTaskFailure::countsAsCompleted,
    .selectable = &readyRowSelectable,
    .unselectingNeedsSelectable = true,
    .putDropsUnselectable = false,
};

// This path sorts before kB, so a selection of both is always written "{/dev/video0,/dev/video2}".
const QString kA = QStringLiteral("/dev/video0");
const QString kB = QStringLiteral("/dev/video2");

TestRow readyRow(const QString& name, const QString& path, int index) {
    // Starts from the same placeholder that a camera gets while it is being prepared, then
    // overwrites the status and its text, so the other fields keep their starting values.
    TestRow row = cameraBatchPreparingRow<TestRow>(name, path, index);
    row.prepareStatus = TestPrepare::ready;
    row.statusMessage = camera_batch_texts::kReady;
    return row;
}

// One event carrying one row. A put for a path that already has a row replaces it, which is how a
// placeholder turns into a prepared camera.
Event put(const QString& name, const QString& path, int index) {
    return CameraBatchRowsPut<TestRow>{{readyRow(name, path, index)}};
}

QuorbelDiscoveredDevice device(int index, const QString& name, const QString& path) {
    // Writes the text as a discovery would, "HZC-AR0234-C (/dev/video0)", so that name and path
    // are read back from it.
    return QuorbelDiscoveredDevice::fromDiscoveryText(index,
                                                      name + QStringLiteral(" (") + path + QLatin1Char(')'));
}

const char* prepareName(TestPrepare p) {
    // Indexed by the enum's value: deferred is 2 and gives "deferred". The strings must keep the
    // order of TestPrepare, or the tables would compare wrong words.
    static const char* names[] = {"preparing", "ready", "deferred", "failed", "gone"};
    return names[static_cast<int>(p)];
}
const char* taskName(TestTask t) {
    // Six strings for the six values of TestTask, in the same order.
    static const char* names[] = {"idle", "queued", "running", "completed", "failed", "blocked"};
    return names[static_cast<int>(t)];
}
const char* batchName(TestBatch b) {
    static const char* names[] = {"idle", "starting", "running", "completed", "failed"};
    return names[static_cast<int>(b)];
}
const char* discoveryName(TestDiscovery d) {
    static const char* names[] = {"idle", "preparing", "ready"};
    return names[static_cast<int>(d)];
}

// "<name> <path> <prepare>/<task> <progress>% '<status>' [<error>]" per row, in order, then the
// batch: "batch <status> <completed>/<total> failed <n> selected <paths> [<error>]" and the
// discovery status and the workers "<path>:<message>:<progress>:<active|idle>".
QStringList describe(const TestState& s) {
    QStringList lines;
    for (const TestRow& r : s.rows) {
        // The first arg() call fills %1 to %4, the next the progress at %5, the last the two
        // texts. Texts passed in one call are not searched for place markers again, so a status
        // such as '40%' goes in as it is. A running row reads "HZC-AR0234-C /dev/video0
        // ready/running 40% '40%'".
        lines << QStringLiteral("%1 %2 %3/%4 %5% '%6'%7")
                     .arg(r.deviceName, r.devicePath, QLatin1String(prepareName(r.prepareStatus)),
                          QLatin1String(taskName(r.taskStatus)))
                     .arg(r.progress)
                     .arg(r.statusMessage, r.errorMessage
                                               ? QStringLiteral(" [") + *r.errorMessage + QLatin1Char(']')
                                               : QString());
    }
    QStringList selected(s.selectedDevicePaths.begin(), s.selectedDevicePaths.end());
    // Sorted so that the expected text does not depend on the order in which the selection is
    // stored.
    selected.sort();
    // The error is added only when one is set, so a line without brackets also checks that there
    // is none.
    lines << QStringLiteral("batch %1 %2/%3 failed %4 selected {%5}%6")
                 .arg(QLatin1String(batchName(s.batchStatus)))
                 .arg(s.completedTaskCount)
                 .arg(s.totalTaskCount)
                 .arg(s.failedTaskCount)
                 .arg(selected.join(QLatin1Char(',')),
                      s.errorMessage ? QStringLiteral(" [") + *s.errorMessage + QLatin1Char(']') : QString());
    lines << QStringLiteral("discovery %1").arg(QLatin1String(discoveryName(s.discoveryStatus)));
    // Workers keep the order they have in the state, so the expected lines check that order too. A
    // missing message is written as empty text.
    for (const CameraBatchWorkerState& w : s.activeWorkers) {
        lines << QStringLiteral("worker %1:%2:%3:%4")
                     .arg(w.devicePath, w.message.value_or(QString()))
                     .arg(w.progress)
                     .arg(w.isActive ? QStringLiteral("active") : QStringLiteral("idle"));
    }
    return lines;
}

struct ReducerCase {
    const char* name;
    // The rules decide what a failure does. With one of two tasks failed and the other completed,
    // kFailsAtOnce gives "failed 1/2 failed 1", while kCountsAsDone gives "running 2/2 failed 1"
    // and turns to failed only at CameraBatchFinished.
    const CameraBatchRules<TestState>* rules;
    // Applied from first to last. Some are meant to change nothing, such as a selection during an
    // active batch or progress for a row already removed.
    std::vector<Event> events;
    // The full output of describe(): rows, batch, discovery, workers. Leaving out a worker line
    // therefore states that no such worker is left.
    QStringList expected;
};

// GoogleTest finds this by argument lookup and prints the case's name for a failing parameter
// instead of its raw bytes.
void PrintTo(const ReducerCase& c, std::ostream* os) { *os << c.name; }

// Two ready cameras, both picked, and a batch started over them.
std::vector<Event> twoQueued() {
    // The common start of many cases. Both rows must be put before CameraBatchAllSelected, which
    // can only pick rows that exist, and the 2 in the last event is the total shown as "0/2".
    return {put("HZC-AR0234-C", kA, 0), put("KROB-AR0821-C", kB, 1), CameraBatchAllSelected{},
            CameraBatchStarted{}, CameraBatchQueued{{kA, kB}, 2}};
}

// Lets a case be written as a shared start plus its own events. The first list is taken by value,
// so appending to it leaves the caller's list alone.
std::vector<Event> operator+(std::vector<Event> a, const std::vector<Event>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class CameraBatchReducerTable : public ::testing::TestWithParam<ReducerCase> {};

TEST_P(CameraBatchReducerTable, EventsGiveTheRowsAndTheBatch) {
    const ReducerCase& c = GetParam();
    const CameraBatchReducer<TestState> reducer(*c.rules);
    // Each case begins with an empty state: no rows, no selection and no batch.
    TestState state;
    // Each reduce() result is the input of the next call, so the order of events is part of what a
    // case checks.
    for (const Event& event : c.events) state = reducer.reduce(state, event);
    // Prints the actual lines one below the other on a mismatch, which is easier to compare with
    // the table than the list's own output.
    EXPECT_EQ(describe(state), c.expected) << describe(state).join('\n').toStdString();
}

// Placed after kA, kB and the rules, since globals of one source file are initialized in order and
// the events copy the paths. Some results are not in the events themselves: a completed task goes
// to 100%, progress 40 also sets the text '40%', and a failure keeps the progress reached, so 30
// stays 30%. Either way of ending leaves the worker listed as idle. Removing a row takes its
// worker too, and its selection unless the event says to keep it.
const ReducerCase kReducerCases[] = {
    {"a batch runs every camera to its end",
     &kFailsAtOnce,
     twoQueued() +
         std::vector<Event>{CameraBatchTaskStarted{kA, "Updating UVC"}, CameraBatchTaskProgress{kA, 40},
                            CameraBatchTaskMessage{kA, "Rebooting"},
                            CameraBatchTaskCompleted{kA, "UVC completed"},
                            CameraBatchTaskStarted{kB, "Updating Sensor"},
                            CameraBatchTaskCompleted{kB, "Sensor completed"}, CameraBatchFinished{}},
     {"HZC-AR0234-C /dev/video0 ready/completed 100% 'UVC completed'",
      "KROB-AR0821-C /dev/video2 ready/completed 100% 'Sensor completed'",
      "batch completed 2/2 failed 0 selected {/dev/video0,/dev/video2}", "discovery idle",
      "worker /dev/video0:UVC completed:100:idle", "worker /dev/video2:Sensor completed:100:idle"}},
    {"progress and messages show on the row and its worker while it runs",
     &kFailsAtOnce,
     twoQueued() + std::vector<Event>{CameraBatchTaskStarted{kA, "Updating UVC"},
                                      CameraBatchTaskProgress{kA, 40}, CameraBatchTaskMessage{kB, "Waiting"}},
     {"HZC-AR0234-C /dev/video0 ready/running 40% '40%'",
      "KROB-AR0821-C /dev/video2 ready/queued 0% 'Waiting'",
      "batch running 0/2 failed 0 selected {/dev/video0,/dev/video2}", "discovery idle",
      "worker /dev/video0:40%:40:active", "worker /dev/video2:Waiting:0:idle"}},
    {"a failure fails the batch at once and keeps its progress",
     &kFailsAtOnce,
     twoQueued() + std::vector<Event>{CameraBatchTaskStarted{kA, "Updating UVC"},
                                      CameraBatchTaskProgress{kA, 30},
                                      CameraBatchTaskFailed{kA, "Exception: flash broke"},
                                      CameraBatchTaskCompleted{kB, "Sensor completed"}},
     {"HZC-AR0234-C /dev/video0 ready/failed 30% 'Exception: flash broke' [Exception: flash broke]",
      "KROB-AR0821-C /dev/video2 ready/completed 100% 'Sensor completed'",
      "batch failed 1/2 failed 1 selected {/dev/video0,/dev/video2} [Exception: flash broke]",
      "discovery idle", "worker /dev/video0:Exception: flash broke:30:idle",
      "worker /dev/video2:Sensor completed:100:idle"}},
    {"a failure counted as done fails the batch only at its end",
     &kCountsAsDone,
     twoQueued() + std::vector<Event>{CameraBatchTaskStarted{kA, "Running"},
                                      CameraBatchTaskFailed{kA, "Exception: link lost"},
                                      CameraBatchTaskCompleted{kB, "PASS"}},
     {"HZC-AR0234-C /dev/video0 ready/failed 0% 'Exception: link lost' [Exception: link lost]",
      "KROB-AR0821-C /dev/video2 ready/completed 100% 'PASS'",
      "batch running 2/2 failed 1 selected {/dev/video0,/dev/video2}", "discovery idle",
      "worker /dev/video0:Exception: link lost:0:idle", "worker /dev/video2:PASS:100:idle"}},
    {"the end of a run with a failure counted as done fails the batch",
     &kCountsAsDone,
     twoQueued() + std::vector<Event>{CameraBatchTaskFailed{kA, "Exception: link lost"},
                                      CameraBatchTaskCompleted{kB, "PASS"}, CameraBatchFinished{}},
     {"HZC-AR0234-C /dev/video0 ready/failed 0% 'Exception: link lost' [Exception: link lost]",
      "KROB-AR0821-C /dev/video2 ready/completed 100% 'PASS'",
      "batch failed 2/2 failed 1 selected {/dev/video0,/dev/video2}", "discovery idle",
      "worker /dev/video0:Exception: link lost:0:idle", "worker /dev/video2:PASS:100:idle"}},
    {"an error escaping the run fails the batch with its text",
     &kCountsAsDone,
     twoQueued() + std::vector<Event>{CameraBatchTaskStarted{kA, "Running"},
                                      CameraBatchFailed{"Bad state: runner gone"}},
     {"HZC-AR0234-C /dev/video0 ready/running 0% 'Running'",
      "KROB-AR0821-C /dev/video2 ready/queued 0% 'Queued'",
      "batch failed 0/2 failed 0 selected {/dev/video0,/dev/video2} [Bad state: runner gone]",
      "discovery idle", "worker /dev/video0:Running:0:active"}},
    {"a camera lost mid-run fails its task, its row goes after the batch and late events do not bring it "
     "back",
     &kFailsAtOnce,
     twoQueued() + std::vector<Event>{CameraBatchTaskStarted{kB, "Updating Sensor"},
                                      CameraBatchTaskFailed{kB, "Exception: device lost"},
                                      CameraBatchTaskCompleted{kA, "UVC completed"}, CameraBatchFinished{},
                                      CameraBatchRowsRemoved{{kB}}, CameraBatchTaskProgress{kB, 80}},
     {"HZC-AR0234-C /dev/video0 ready/completed 100% 'UVC completed'",
      "batch failed 1/2 failed 1 selected {/dev/video0}", "discovery idle",
      "worker /dev/video0:UVC completed:100:idle"}},
    {"a camera gone when its batch came cannot run",
     &kFailsAtOnce,
     {put("HZC-AR0234-C", kA, 0), CameraBatchStarted{}, CameraBatchCameraGone{kA},
      CameraBatchRejected{"No pending firmware tasks."}},
     {"HZC-AR0234-C /dev/video0 gone/blocked 0% 'Disconnected' [Camera is no longer available.]",
      "batch idle 0/0 failed 0 selected {} [No pending firmware tasks.]", "discovery idle"}},
    {"a preparation cancelled by a cut leaves a row that cannot be picked",
     &kCountsAsDone,
     {CameraBatchDiscoveryStarted{}, CameraBatchCamerasPreparing{{device(0, "HZC-AR0234-C", kA)}},
      CameraBatchPreparationFailed{device(0, "HZC-AR0234-C", kA), "Camera preparation was cut off."},
      CameraBatchDiscoveryEnded{}, CameraBatchAllSelected{}},
     {"HZC-AR0234-C /dev/video0 failed/failed 0% 'Failed' [Camera preparation was cut off.]",
      "batch idle 0/0 failed 0 selected {}", "discovery ready"}},
    {"two cameras of the same name are told apart by their device path",
     &kFailsAtOnce,
     {put("HZC-AR0234-C", kB, 1), put("HZC-AR0234-C", kA, 0), CameraBatchRowSelected{kB, true},
      CameraBatchStarted{}, CameraBatchQueued{{kB}, 1}, CameraBatchTaskStarted{kB, "Updating UVC"},
      CameraBatchTaskCompleted{kB, "UVC completed"}, CameraBatchFinished{}},
     {"HZC-AR0234-C /dev/video0 ready/idle 0% 'Ready'",
      "HZC-AR0234-C /dev/video2 ready/completed 100% 'UVC completed'",
      "batch completed 1/1 failed 0 selected {/dev/video2}", "discovery idle",
      "worker /dev/video2:UVC completed:100:idle"}},
    {"selection waits while a batch is active",
     &kFailsAtOnce,
     {put("HZC-AR0234-C", kA, 0), put("KROB-AR0821-C", kB, 1), CameraBatchRowSelected{kA, true},
      CameraBatchStarted{}, CameraBatchRowSelected{kB, true}, CameraBatchSelectionCleared{},
      CameraBatchAllSelected{}, CameraBatchRejected{"No pending firmware tasks."},
      CameraBatchRowSelected{kB, true}},
     {"HZC-AR0234-C /dev/video0 ready/idle 0% 'Ready'", "KROB-AR0821-C /dev/video2 ready/idle 0% 'Ready'",
      "batch idle 0/0 failed 0 selected {/dev/video0,/dev/video2} [No pending firmware tasks.]",
      "discovery idle"}},
    {"a row put that cannot be picked leaves the selection, and may always be unselected",
     &kFailsAtOnce,
     {put("HZC-AR0234-C", kA, 0), put("KROB-AR0821-C", kB, 1), CameraBatchAllSelected{},
      CameraBatchCamerasPreparing{{device(0, "HZC-AR0234-C", kA)}}, CameraBatchCameraGone{kB},
      CameraBatchRowSelected{kB, false}, CameraBatchRowSelected{kA, true}},
     {"HZC-AR0234-C /dev/video0 preparing/idle 0% 'Preparing'",
      "KROB-AR0821-C /dev/video2 gone/blocked 0% 'Disconnected' [Camera is no longer available.]",
      "batch idle 0/0 failed 0 selected {}", "discovery idle"}},
    {"a row that can no longer be picked keeps its selection and cannot be unselected",
     &kCountsAsDone,
     {put("HZC-AR0234-C", kA, 0), put("KROB-AR0821-C", kB, 1), CameraBatchAllSelected{},
      CameraBatchCameraGone{kB}, CameraBatchRowSelected{kB, false}, CameraBatchSelectionDropped{{kA}}},
     {"HZC-AR0234-C /dev/video0 ready/idle 0% 'Ready'",
      "KROB-AR0821-C /dev/video2 failed/failed 0% 'Disconnected' [Camera is no longer available.]",
      "batch idle 0/0 failed 0 selected {/dev/video2}", "discovery idle"}},
    {"placeholders and prepared rows stay in discovery order",
     &kFailsAtOnce,
     {CameraBatchDiscoveryStarted{},
      CameraBatchCamerasPreparing{{device(2, "KROB-AR0821-C", kB), device(0, "HZC-AR0234-C", kA)}},
      put("KROB-AR0821-C", kB, 2)},
     {"HZC-AR0234-C /dev/video0 preparing/idle 0% 'Preparing'",
      "KROB-AR0821-C /dev/video2 ready/idle 0% 'Ready'", "batch idle 0/0 failed 0 selected {}",
      "discovery preparing"}},
    {"removed rows take their selection and workers, unless the selection is kept",
     &kFailsAtOnce,
     twoQueued() + std::vector<Event>{CameraBatchTaskCompleted{kA, "UVC completed"},
                                      CameraBatchTaskCompleted{kB, "Sensor completed"}, CameraBatchFinished{},
                                      CameraBatchRowsRemoved{{kA}, true}, CameraBatchRowsRemoved{{kB}, false},
                                      CameraBatchRefused{"Select at least one GMSL camera."}},
     {"batch completed 2/2 failed 0 selected {/dev/video0} [Select at least one GMSL camera.]",
      "discovery idle"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, CameraBatchReducerTable, ::testing::ValuesIn(kReducerCases),
                         [](const ::testing::TestParamInfo<ReducerCase>& info) {
                             // Test names may hold only letters, digits and underscores, and the
                             // case names contain spaces, so the index is used: the first case is
                             // "Case0". Inserting a case in the middle renumbers those after it.
                             return "Case" + std::to_string(info.index);
                         });

TEST(CameraBatchReducer, TheDiscoveryStatusFollowsTheRows) {
    const CameraBatchReducer<TestState> reducer(kFailsAtOnce);
    TestState state = reducer.reduce(TestState{}, CameraBatchDiscoveryStarted{});
    // Set by hand, so that the next event has an old error to clear.
    state.errorMessage = QStringLiteral("old");
    state = reducer.reduce(state, CameraBatchDiscoveryStarted{});
    EXPECT_EQ(state.discoveryStatus, TestDiscovery::preparing);
    EXPECT_FALSE(state.errorMessage) << "a new discovery clears the error";
    // The result is only looked at and not stored, so state remains in preparing for the next
    // steps. Without any row, the end of the discovery leads back to idle.
    EXPECT_EQ(reducer.reduce(state, CameraBatchDiscoveryEnded{}).discoveryStatus, TestDiscovery::idle);
    state = reducer.reduce(state, put("HZC-AR0234-C", kA, 0));
    // The same event as before, now with one ready row in the state, so the status becomes ready
    // instead of idle.
    EXPECT_EQ(reducer.reduce(state, CameraBatchDiscoveryEnded{}).discoveryStatus, TestDiscovery::ready);
}

}  // namespace
}  // namespace zv
