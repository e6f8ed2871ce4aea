#pragma once

#include <QString>
#include <QStringList>

namespace zv {

// The display units of an exposure time, in chooser order.
enum class TimeUnit { microseconds, milliseconds };

struct TimeUnits {
    // "µs", "ms"
    static const QStringList& symbols();
    static QString symbol(TimeUnit unit);
    // 1 or 1000: microseconds per shown unit.
    static int divisor(TimeUnit unit);
    // Its place in the chooser.
    static int index(TimeUnit unit) { return static_cast<int>(unit); }
    // "TimeUnit.milliseconds"
    static QString text(TimeUnit unit);
};

}  // namespace zv
