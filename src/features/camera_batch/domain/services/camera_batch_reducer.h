#pragma once

#include <algorithm>
#include <utility>
#include <variant>

#include "features/camera_batch/domain/entities/camera_batch_state.h"
#include "features/camera_batch/domain/events/camera_batch_events.h"

namespace zv {

// The state of a batch tool after one event: a pure function, (state, event) -> state. Where the
// tools differ, Rules says how (a struct of static members):
//   State                          the tool's state, derived from CameraBatchState
//   kStartStatus                   the batch status of a batch just started (before it runs)
//   kGonePrepareStatus             the prepare status of a camera gone when its batch came
//   kUnusableTaskStatus            the task status of a camera that cannot run (failed, gone)
//   kTaskFailureFailsBatch         a failed task fails the running batch at once, with its error
//   kTaskFailureCountsAsCompleted  a failed task counts among the completed ones
//   kPutDropsUnselectable          a row put while no batch is active leaves the selection when it
//                                  cannot be selected
//   isActive(state)                selection waits while true
//   selectable(row)                select-all takes the row
//   mayToggle(row, selected)       the row may be selected, or unselected
template <class Rules>
class CameraBatchReducer {
public:
    using State = typename Rules::State;
    using Row = typename State::Row;
    using Event = CameraBatchEvent<Row>;

    static State reduce(State state, const Event& event) {
        std::visit([&state](const auto& e) { apply(state, e); }, event);
        return state;
    }

    // For a tool's own events: puts the row in place of the row of its path, or adds it.
    static void putRow(State& state, Row row) {
        if (Rules::kPutDropsUnselectable && !Rules::isActive(state) && !Rules::selectable(row)) {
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
    static void changeRow(State& state, const QString& devicePath, Change&& change) {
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

    template <class Change>
    static void changeWorker(State& state, const QString& devicePath, Change&& change) {
        CameraBatchWorkerState worker = state.worker(devicePath);
        change(worker);
        state.activeWorkers.insert(devicePath, worker);
    }

    static void apply(State& s, const CameraBatchRowsPut<Row>& e) {
        for (const Row& row : e.rows) putRow(s, row);
    }
    static void apply(State& s, const CameraBatchRowsRemoved& e) {
        s.rows.removeIf([&](const Row& r) { return e.devicePaths.contains(r.devicePath); });
        for (const QString& path : e.devicePaths) {
            if (!e.keepSelection) s.selectedDevicePaths.remove(path);
            s.activeWorkers.remove(path);
        }
        s.errorMessage.reset();
    }
    static void apply(State& s, const CameraBatchCamerasPreparing& e) {
        for (const QuorbelDiscoveredDevice& device : e.devices) putRow(s, preparingRow(device));
    }
    static void apply(State& s, const CameraBatchPreparationFailed& e) {
        Row row = preparingRow(e.device);
        row.prepareStatus = Prepare::failed;
        row.taskStatus = Rules::kUnusableTaskStatus;
        row.statusMessage = camera_batch_texts::kFailed;
        row.errorMessage = e.error;
        putRow(s, std::move(row));
    }
    static void apply(State& s, const CameraBatchCameraGone& e) {
        changeRow(s, e.devicePath, [](Row& r) {
            r.prepareStatus = Rules::kGonePrepareStatus;
            r.taskStatus = Rules::kUnusableTaskStatus;
            r.statusMessage = camera_batch_texts::kDisconnected;
            r.errorMessage = camera_batch_texts::kNoLongerAvailable;
        });
    }
    static void apply(State& s, const CameraBatchDiscoveryStarted&) {
        s.discoveryStatus = Discovery::preparing;
        s.errorMessage.reset();
    }
    static void apply(State& s, const CameraBatchDiscoveryEnded&) {
        s.discoveryStatus = s.rows.isEmpty() ? Discovery::idle : Discovery::ready;
    }

    static void apply(State& s, const CameraBatchRowSelected& e) {
        if (Rules::isActive(s)) return;
        const Row* row = s.row(e.devicePath);
        if (!row || !Rules::mayToggle(*row, e.selected)) return;
        if (e.selected) {
            s.selectedDevicePaths.insert(e.devicePath);
        } else {
            s.selectedDevicePaths.remove(e.devicePath);
        }
    }
    static void apply(State& s, const CameraBatchAllSelected&) {
        if (Rules::isActive(s)) return;
        s.selectedDevicePaths.clear();
        for (const Row& row : s.rows) {
            if (Rules::selectable(row)) s.selectedDevicePaths.insert(row.devicePath);
        }
    }
    static void apply(State& s, const CameraBatchSelectionCleared&) {
        if (!Rules::isActive(s)) s.selectedDevicePaths.clear();
    }
    static void apply(State& s, const CameraBatchSelectionDropped& e) {
        for (const QString& path : e.devicePaths) s.selectedDevicePaths.remove(path);
    }

    static void apply(State& s, const CameraBatchRefused& e) { s.errorMessage = e.reason; }
    static void apply(State& s, const CameraBatchStarted&) {
        s.batchStatus = Rules::kStartStatus;
        s.completedTaskCount = 0;
        s.totalTaskCount = 0;
        s.failedTaskCount = 0;
        s.errorMessage.reset();
    }
    static void apply(State& s, const CameraBatchRejected& e) {
        s.batchStatus = Batch::idle;
        s.errorMessage = e.reason;
    }
    static void apply(State& s, const CameraBatchQueued& e) {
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
    static void apply(State& s, const CameraBatchTaskStarted& e) {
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
    static void apply(State& s, const CameraBatchTaskMessage& e) {
        changeRow(s, e.devicePath, [&](Row& r) {
            r.statusMessage = e.message;
            r.errorMessage.reset();
        });
        changeWorker(s, e.devicePath, [&](CameraBatchWorkerState& w) { w.message = e.message; });
    }
    static void apply(State& s, const CameraBatchTaskProgress& e) {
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
    static void apply(State& s, const CameraBatchTaskCompleted& e) {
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
    static void apply(State& s, const CameraBatchTaskFailed& e) {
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
        if (Rules::kTaskFailureCountsAsCompleted) ++s.completedTaskCount;
        if (Rules::kTaskFailureFailsBatch) {
            s.batchStatus = Batch::failed;
            s.errorMessage = e.error;
        }
    }
    static void apply(State& s, const CameraBatchFinished&) {
        const bool failed = s.batchStatus == Batch::failed || s.failedTaskCount > 0;
        s.batchStatus = failed ? Batch::failed : Batch::completed;
    }
    static void apply(State& s, const CameraBatchFailed& e) {
        s.batchStatus = Batch::failed;
        s.errorMessage = e.reason;
    }
};

}  // namespace zv
