#pragma once

#include <functional>

#include <qcoro/qcorofwd.h>

namespace zv {

// The pauses a Bralix camera needs around a stream start or stop, and how they are waited.
struct BralixSessionWaits {
    int afterStartRequestMs = 500;
    int afterStatusReadMs = 1000;
    int afterModelLoadMs = 5000;
    int afterStopRequestMs = 500;
    // Empty: a real pause on the event loop. Tests hand in one that moves a manual clock.
    std::function<QCoro::Task<void>(int ms)> wait{};

    QCoro::Task<void> pause(int ms) const;
};

}  // namespace zv
