#pragma once

#include <memory>

#include <QString>

#include "core/async/exclusive_run_guard.h"
#include "core/di/provider_container.h"

namespace zv {

// Where the Bralix notifier's stream starts and stops take their turn. On its own the client has a
// guard of its own; the application gives it the main camera lifecycle guard (composeMainCamera),
// so that they queue behind every other main-camera operation and the InTransaction forms take
// that guard's tokens.
inline const Provider<ExclusiveRunGuard> bralixStreamSessionGuardProvider{
    [](ProviderContainer&) {
        return std::make_unique<ExclusiveRunGuard>(QStringLiteral("Bralix stream session"));
    },
    "bralixStreamSessionGuardProvider"};

}  // namespace zv
