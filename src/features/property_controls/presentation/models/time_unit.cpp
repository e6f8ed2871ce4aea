/*
 * Gives exposure display units their symbol, their microsecond divisor and their printed name;
 * symbol() looks up symbols() by enum value, so that list must keep the order of TimeUnit.
 */
#include "features/property_controls/presentation/models/time_unit.h"

namespace zv {

const QStringList& TimeUnits::symbols() {
    static const QStringList list{QStringLiteral("µs"), QStringLiteral("ms")};
    return list;
}

QString TimeUnits::symbol(TimeUnit unit) { return symbols().at(index(unit)); }

int TimeUnits::divisor(TimeUnit unit) { return unit == TimeUnit::milliseconds ? 1000 : 1; }

QString TimeUnits::text(TimeUnit unit) {
    return unit == TimeUnit::milliseconds ? QStringLiteral("TimeUnit.milliseconds")
                                          : QStringLiteral("TimeUnit.microseconds");
}

}  // namespace zv
