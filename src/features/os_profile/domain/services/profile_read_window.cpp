#include "features/os_profile/domain/services/profile_read_window.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

namespace zv {

namespace {

struct ProfileReadQueue {
    std::size_t next = 0;
    std::size_t count = 0;
    ProfileReadWindow::Read read;
    std::exception_ptr failure{};
    bool unanswered = false;
};

// One lane of the window: takes the next read as soon as its last one ended. The queue is shared by
// the lanes and the run that awaits them.
QCoro::Task<void> profileReadLane(std::shared_ptr<ProfileReadQueue> queue) {
    while (queue->next < queue->count && !queue->failure && !queue->unanswered) {
        const std::size_t index = queue->next++;
        try {
            auto reading = queue->read(index);
            if (!co_await std::move(reading)) queue->unanswered = true;
        } catch (...) {
            queue->failure = std::current_exception();
        }
    }
}

}  // namespace

QCoro::Task<std::size_t> ProfileReadWindow::run(std::size_t count, Read read, std::size_t width) {
    auto queue = std::make_shared<ProfileReadQueue>(ProfileReadQueue{0, count, std::move(read)});
    std::vector<QCoro::Task<void>> lanes;
    const std::size_t laneCount = std::min(std::max<std::size_t>(width, 1), count);
    lanes.reserve(laneCount);
    for (std::size_t i = 0; i < laneCount; ++i) lanes.push_back(profileReadLane(queue));
    for (auto& lane : lanes) co_await std::move(lane);
    if (queue->failure) std::rethrow_exception(queue->failure);
    co_return queue->next;
}

}  // namespace zv
