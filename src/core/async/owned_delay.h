#pragma once

#include <qcoro/qcorotask.h>

class QObject;

namespace zv {

// delay() on behalf of owner: ends early when owner is destroyed, so a pause a widget started does
// not outlive it waiting on a timer nobody fires (at exit the event loop no longer runs). True when
// the whole pause ran with owner alive. When false the caller may be resumed from inside owner's
// destructor: it must touch nothing of owner and return.
QCoro::Task<bool> delayWhileAlive(QObject* owner, int ms);

}  // namespace zv
