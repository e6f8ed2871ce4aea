#include "features/os_profile/data/repositories/profile_store_queue.h"

#include <QTimer>

namespace zv {

void ProfileStoreQueue::release() {
    if (waiters_.empty()) {
        busy_ = false;
        return;
    }
    // The queue stays busy: the turn passes straight to the next waiter.
    const std::coroutine_handle<> next = waiters_.front();
    waiters_.pop_front();
    QTimer::singleShot(0, [next] { next.resume(); });
}

}  // namespace zv
