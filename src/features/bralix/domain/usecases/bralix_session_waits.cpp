/*
 * Waits through the replaceable wait function when one is set, otherwise through delay.
 */
#include "features/bralix/domain/usecases/bralix_session_waits.h"

#include <qcoro/qcorotask.h>

#include "core/async/async.h"

namespace zv {

QCoro::Task<void> BralixSessionWaits::pause(int ms) const {
    if (wait) return wait(ms);
    return delay(ms);
}

}  // namespace zv
