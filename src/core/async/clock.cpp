/*
 * Shares one system clock, whose elapsed count starts at first use.
 */
#include "core/async/clock.h"

namespace zv {

SystemClock& SystemClock::instance() {
    static SystemClock clock;
    return clock;
}

}  // namespace zv
