#pragma once

#include <exception>
#include <variant>

#include <QString>

#include "features/multi_firmwares_update/domain/entities/multi_firmware_update_plan.h"

namespace zv {

// What one batch run reports. These travel only in the stream the run returns, never on the
// application's event bus.
struct MultiFirmwareTaskStartedEvent {
    QString devicePath;
    MultiFirmwareUpdateTask task;
    friend bool operator==(const MultiFirmwareTaskStartedEvent&,
                           const MultiFirmwareTaskStartedEvent&) = default;
};

struct MultiFirmwareTaskMessageEvent {
    QString devicePath;
    QString message;
    friend bool operator==(const MultiFirmwareTaskMessageEvent&,
                           const MultiFirmwareTaskMessageEvent&) = default;
};

struct MultiFirmwareTaskProgressEvent {
    QString devicePath;
    int progress = 0;  // 0..100
    friend bool operator==(const MultiFirmwareTaskProgressEvent&,
                           const MultiFirmwareTaskProgressEvent&) = default;
};

struct MultiFirmwareTaskCompletedEvent {
    QString devicePath;
    MultiFirmwareUpdateTask task;
    // The firmware was written, but the USB bridge reset after a sensor flash failed: its text.
    QString uvcResetFailure;
    friend bool operator==(const MultiFirmwareTaskCompletedEvent&,
                           const MultiFirmwareTaskCompletedEvent&) = default;
};

struct MultiFirmwareTaskFailedEvent {
    QString devicePath;
    std::exception_ptr error;
    // The error's text form, as the user sees it.
    QString errorText() const;
    friend bool operator==(const MultiFirmwareTaskFailedEvent&,
                           const MultiFirmwareTaskFailedEvent&) = default;
};

// The last event of every run; its device path is empty.
struct MultiFirmwareBatchCompletedEvent {
    QString devicePath;
    // The program's exit ended the run: nothing is to be read from the cameras any more.
    bool interrupted = false;
    friend bool operator==(const MultiFirmwareBatchCompletedEvent&,
                           const MultiFirmwareBatchCompletedEvent&) = default;
};

using MultiFirmwareBatchEvent = std::variant<MultiFirmwareTaskStartedEvent, MultiFirmwareTaskMessageEvent,
                                             MultiFirmwareTaskProgressEvent, MultiFirmwareTaskCompletedEvent,
                                             MultiFirmwareTaskFailedEvent, MultiFirmwareBatchCompletedEvent>;

QString multiFirmwareBatchEventDevicePath(const MultiFirmwareBatchEvent& event);
// "Started(<path>,uvc)", "Message(<path>,<text>)", "Progress(<path>,<n>)", "Completed(<path>,sensor)",
// "Failed(<path>,<error text>)", "BatchCompleted": for logs and test failures.
QString describeMultiFirmwareBatchEvent(const MultiFirmwareBatchEvent& event);

}  // namespace zv
