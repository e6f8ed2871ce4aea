#pragma once

#include <QString>

#include "core/async/event_stream.h"
#include "core/errors/failures.h"

namespace zv {

// How long a flash may go without news from the camera (a progress value or its end) before it is
// given up, its camera released and the user told. Waiting for ever would keep the update dialog,
// which covers the window, open until the process is killed.
struct FirmwareFlashStepLimit {
    // The simulated SDK reports a flash in 20 steps over 1 s, 50 ms a step; a real camera's erase
    // phase can take tens of seconds before its first value. A minute is over a thousand of the
    // simulated steps and still ends a stalled flash within one.
    static constexpr int kDefaultMs = 60000;
    int ms = kDefaultMs;
};

// A flash that stayed silent for its step limit; the message names the limit.
class FirmwareFlashTimeoutFailure : public Failure {
public:
    explicit FirmwareFlashTimeoutFailure(int limitMs);
    int limitMs() const { return limitMs_; }

private:
    int limitMs_;
};

// The flash's progress values and end, or FirmwareFlashTimeoutFailure once it stays silent for
// limitMs; the flash stream is then no longer listened to.
EventStream<int> limitFlashSteps(EventStream<int> flash, int limitMs);

// "60 s", "1.5 s", "200 ms": a limit as the user reads it.
QString flashLimitText(int limitMs);

}  // namespace zv
