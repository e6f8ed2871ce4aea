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
    // Whether the camera answered: a read it left without an answer (a time-out) tells that it has
    // stopped answering, and waiting out the same limit for every further read would only add up.
    using Read = std::function<QCoro::Task<bool>(std::size_t index)>;

    // Runs read(0) .. read(count - 1), started in that order, at most `width` at once: the next one
    // starts as soon as any earlier one ends. Once a read goes unanswered no further read starts.
    // Ends when every started read has, with the number started (reads [started, count) were not);
    // a read that fails starts no more, and its failure is raised then.
    static QCoro::Task<std::size_t> run(std::size_t count, Read read, std::size_t width = kDefaultWidth);
};

}  // namespace zv
