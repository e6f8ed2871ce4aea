#pragma once

#include <algorithm>
#include <utility>
#include <variant>

#include "features/camera_batch/domain/entities/camera_batch_state.h"
#include "features/camera_batch/domain/events/camera_batch_events.h"

namespace zv {

// What a failed task does to its batch.
enum class CameraBatchTaskFailure {
    // The batch fails at once, with the task's error.
    failsBatch,
    // The task counts among the completed ones; the batch fails at its end.
    countsAsCompleted,
};

// Where two batch tools differ in how their state follows its events.
template <class State>
struct CameraBatchRules {
    using Row = typename State::Row;

    // The batch status of a batch just started, before it runs.
    typename State::BatchStatus startStatus;
    // The statuses of a camera gone when its batch came, and the task status of any camera that
    // cannot run (gone, or not prepared).
    typename Row::Prepare gonePrepareStatus;
    typename Row::Task unusableTaskStatus;
    CameraBatchTaskFailure taskFailure;
    // Select-all takes the rows it holds for, and selecting a row needs it; unselecting too when
    // unselectingNeedsSelectable.
    bool (*selectable)(const Row& row);
    bool unselectingNeedsSelectable;
    // A row put while no batch is active leaves the selection when it cannot be selected.
    bool putDropsUnselectable;
};

// The state of a batch tool after one event: a pure function, (state, event) -> state, under the
// tool's rules. Selection does nothing while state.isBatchActive().
template <class StateType>
class CameraBatchReducer {
public:
    using State = StateType;
    using Row = typename State::Row;
    using Event = CameraBatchEvent<Row>;

    explicit CameraBatchReducer(CameraBatchRules<State> rules) : rules_(rules) {}

    State reduce(State state, const Event& event) const {
        std::visit([this, &state](const auto& e) { apply(state, e); }, event);
        return state;
    }

    // For a tool's own events: puts the row in place of the row of its path, or adds it.
    void putRow(State& state, Row row) const {
        if (rules_.putDropsUnselectable && !state.isBatchActive() && !rules_.selectable(row)) {
            state.selectedDevicePaths.remove(row.devicePath);
        }
        auto it = std::find_if(state.rows.begin(), state.rows.end(),
                               [&](const Row& r) { return r.devicePath == row.devicePath; });
        if (it != state.rows.end()) {
            *it = std::move(row);
        } else {
            state.rows.append(std::move(row));
        }
        std::stable_sort(state.rows.begin(), state.rows.end(),
                         [](const Row& a, const Row& b) { return a.index < b.index; });
    }
    // Puts a changed copy of the path's row; nothing without one.
    template <class Change>
    void changeRow(State& state, const QString& devicePath, Change&& change) const {
        const Row* current = state.row(devicePath);
        if (!current) return;
        Row row = *current;
        change(row);
        putRow(state, std::move(row));
    }
    // The placeholder of a camera being opened, named as the discovery names it.
    static Row preparingRow(const QuorbelDiscoveredDevice& device) {
        return cameraBatchPreparingRow<Row>(device.fallbackDeviceName(), device.devicePath, device.index);
    }

private:
    using Prepare = typename Row::Prepare;
    using Task = typename Row::Task;
    using Batch = typename State::BatchStatus;
    using Discovery = typename State::DiscoveryStatus;

    // A worker belongs to a row: a late event for a row gone changes nothing.
    template <class Change>
    static void changeWorker(State& state, const QString& devicePath, Change&& change) {
        if (!state.row(devicePath)) return;
        CameraBatchWorkerState worker = state.worker(devicePath);
        change(worker);
        state.activeWorkers.insert(devicePath, worker);
    }

    void apply(State& s, const CameraBatchRowsPut<Row>& e) const {
        for (const Row& row : e.rows) putRow(s, row);
    }
    void apply(State& s, const CameraBatchRowsRemoved& e) const {
        s.rows.removeIf([&](const Row& r) { return e.devicePaths.contains(r.devicePath); });
        for (const QString& path : e.devicePaths) {
            if (!e.keepSelection) s.selectedDevicePaths.remove(path);
            s.activeWorkers.remove(path);
        }
        s.errorMessage.reset();
    }
    void apply(State& s, const CameraBatchCamerasPreparing& e) const {
        for (const QuorbelDiscoveredDevice& device : e.devices) putRow(s, preparingRow(device));
    }
    void apply(State& s, const CameraBatchPreparationFailed& e) const {
        Row row = preparingRow(e.device);
        row.prepareStatus = Prepare::failed;
        row.taskStatus = rules_.unusableTaskStatus;
        row.statusMessage = camera_batch_texts::kFailed;
        row.errorMessage = e.error;
        putRow(s, std::move(row));
    }
    void apply(State& s, const CameraBatchCameraGone& e) const {
        changeRow(s, e.devicePath, [this](Row& r) {
            r.prepareStatus = rules_.gonePrepareStatus;
            r.taskStatus = rules_.unusableTaskStatus;
            r.statusMessage = camera_batch_texts::kDisconnected;
            r.errorMessage = camera_batch_texts::kNoLongerAvailable;
        });
    }
    void apply(State& s, const CameraBatchDiscoveryStarted&) const {
        s.discoveryStatus = Discovery::preparing;
        s.errorMessage.reset();
    }
    void apply(State& s, const CameraBatchDiscoveryEnded&) const {
        s.discoveryStatus = s.rows.isEmpty() ? Discovery::idle : Discovery::ready;
    }

    void apply(State& s, const CameraBatchRowSelected& e) const {
        if (s.isBatchActive()) return;
        const Row* row = s.row(e.devicePath);
        if (!row) return;
        if ((e.selected || rules_.unselectingNeedsSelectable) && !rules_.selectable(*row)) return;
        if (e.selected) {
            s.selectedDevicePaths.insert(e.devicePath);
        } else {
            s.selectedDevicePaths.remove(e.devicePath);
        }
    }
    void apply(State& s, const CameraBatchAllSelected&) const {
        if (s.isBatchActive()) return;
        s.selectedDevicePaths.clear();
        for (const Row& row : s.rows) {
            if (rules_.selectable(row)) s.selectedDevicePaths.insert(row.devicePath);
        }
    }
    void apply(State& s, const CameraBatchSelectionCleared&) const {
        if (!s.isBatchActive()) s.selectedDevicePaths.clear();
    }
    void apply(State& s, const CameraBatchSelectionDropped& e) const {
        for (const QString& path : e.devicePaths) s.selectedDevicePaths.remove(path);
    }

    void apply(State& s, const CameraBatchRefused& e) const { s.errorMessage = e.reason; }
    void apply(State& s, const CameraBatchStarted&) const {
        s.batchStatus = rules_.startStatus;
        s.completedTaskCount = 0;
        s.totalTaskCount = 0;
        s.failedTaskCount = 0;
        s.errorMessage.reset();
    }
    void apply(State& s, const CameraBatchRejected& e) const {
        s.batchStatus = Batch::idle;
        s.errorMessage = e.reason;
    }
    void apply(State& s, const CameraBatchQueued& e) const {
        for (Row& row : s.rows) {
            if (!e.devicePaths.contains(row.devicePath)) continue;
            row.taskStatus = Task::queued;
            row.progress = 0;
            row.statusMessage = camera_batch_texts::kQueued;
            row.errorMessage.reset();
        }
        s.activeWorkers.clear();
        s.batchStatus = Batch::running;
        s.completedTaskCount = 0;
        s.totalTaskCount = e.taskCount;
        s.failedTaskCount = 0;
        s.errorMessage.reset();
    }
    void apply(State& s, const CameraBatchTaskStarted& e) const {
        changeRow(s, e.devicePath, [&](Row& r) {
            r.taskStatus = Task::running;
            r.progress = 0;
            r.statusMessage = e.status;
            r.errorMessage.reset();
        });
        changeWorker(s, e.devicePath, [&](CameraBatchWorkerState& w) {
            w.message = e.status;
            w.progress = 0;
            w.isActive = true;
        });
    }
    void apply(State& s, const CameraBatchTaskMessage& e) const {
        changeRow(s, e.devicePath, [&](Row& r) {
            r.statusMessage = e.message;
            r.errorMessage.reset();
        });
        changeWorker(s, e.devicePath, [&](CameraBatchWorkerState& w) { w.message = e.message; });
    }
    void apply(State& s, const CameraBatchTaskProgress& e) const {
        const QString text = QString::number(e.progress) + QLatin1Char('%');
        changeRow(s, e.devicePath, [&](Row& r) {
            r.progress = e.progress;
            r.statusMessage = text;
            r.errorMessage.reset();
        });
        changeWorker(s, e.devicePath, [&](CameraBatchWorkerState& w) {
            w.message = text;
            w.progress = e.progress;
        });
    }
    void apply(State& s, const CameraBatchTaskCompleted& e) const {
        changeRow(s, e.devicePath, [&](Row& r) {
            r.taskStatus = Task::completed;
            r.progress = 100;
            r.statusMessage = e.status;
            r.errorMessage.reset();
        });
        changeWorker(s, e.devicePath, [&](CameraBatchWorkerState& w) {
            w.message = e.status;
            w.progress = 100;
            w.isActive = false;
        });
        ++s.completedTaskCount;
    }
    void apply(State& s, const CameraBatchTaskFailed& e) const {
        changeRow(s, e.devicePath, [&](Row& r) {
            r.taskStatus = Task::failed;
            r.statusMessage = e.error;
            r.errorMessage = e.error;
        });
        changeWorker(s, e.devicePath, [&](CameraBatchWorkerState& w) {
            w.message = e.error;
            w.isActive = false;
        });
        ++s.failedTaskCount;
        if (rules_.taskFailure == CameraBatchTaskFailure::countsAsCompleted) {
            ++s.completedTaskCount;
        } else {
            s.batchStatus = Batch::failed;
            s.errorMessage = e.error;
        }
    }
    void apply(State& s, const CameraBatchFinished&) const {
        const bool failed = s.batchStatus == Batch::failed || s.failedTaskCount > 0;
        s.batchStatus = failed ? Batch::failed : Batch::completed;
    }
    void apply(State& s, const CameraBatchFailed& e) const {
        s.batchStatus = Batch::failed;
        s.errorMessage = e.reason;
    }

    CameraBatchRules<State> rules_;
};

}  // namespace zv
