#pragma once

#include <cstddef>
#include <functional>

#include <qcoro/qcorofwd.h>

namespace zv {

// The reads an activation makes of one camera go a few at a time: a network camera opens a
// connection per read, and a camera asked everything at once answers no sooner.
class ProfileReadWindow {
public:
    static constexpr std::size_t kDefaultWidth = 4;
    using Read = std::function<QCoro::Task<void>(std::size_t index)>;

    // Runs read(0) .. read(count - 1), started in that order, at most `width` at once: the next one
    // starts as soon as any earlier one ends. Ends when every started read has; a read that fails
    // starts no more, and its failure is raised then.
    static QCoro::Task<void> run(std::size_t count, Read read, std::size_t width = kDefaultWidth);
};

}  // namespace zv
