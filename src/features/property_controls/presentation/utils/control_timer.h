#pragma once

#include <functional>
#include <memory>

#include "core/di/provider_container.h"

namespace zv {

// A one-shot or repeating timer of the property controls; tests replace it with one driven by a
// hand-moved clock.
class ControlTimer {
public:
    virtual ~ControlTimer() = default;
    // Restarts when running.
    virtual void start(int intervalMs, bool repeating, std::function<void()> onFire) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

using ControlTimerFactory = std::function<std::unique_ptr<ControlTimer>()>;

// Backed by a precise QTimer.
std::unique_ptr<ControlTimer> makeQtControlTimer();

// The timers of the property notifiers; a QTimer each unless overridden.
extern const Provider<ControlTimerFactory> controlTimerFactoryProvider;

}  // namespace zv
