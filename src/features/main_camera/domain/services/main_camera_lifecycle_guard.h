#pragma once

#include <QString>

#include "core/async/exclusive_run_guard.h"

namespace zv {

// The token of one run of the main camera lifecycle guard.
using MainCameraLifecycleOwnership = ExclusiveRunOwnership;

// Runs the asynchronous actions that open, close, start or stop the main camera one at a time, in
// the order they were asked for; one per container (mainCameraLifecycleGuardProvider). The Bralix
// client, which sits below this feature, queues its stream starts and stops here as well: the
// application gives it this guard (composeMainCamera).
class MainCameraLifecycleGuard final : public ExclusiveRunGuard {
public:
    MainCameraLifecycleGuard() : ExclusiveRunGuard(QStringLiteral("main camera lifecycle")) {}
};

}  // namespace zv
