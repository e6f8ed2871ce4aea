#pragma once

#include <qcoro/qcorotask.h>

namespace zv {

// Lets a grid operation run on without waiting for it: the grid's state shows what it did. An
// exception that escapes it is logged.
void startSimulationGridOperation(QCoro::Task<> operation);

}  // namespace zv
