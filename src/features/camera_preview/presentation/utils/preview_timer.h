#pragma once

#include <functional>
#include <memory>

namespace zv {

// A one-shot timer of the preview's views; tests hand in one they fire by hand.
class PreviewTimer {
public:
    virtual ~PreviewTimer() = default;
    // Restarts when running.
    virtual void start(int intervalMs, std::function<void()> onFire) = 0;
    virtual void stop() = 0;
};

using PreviewTimerFactory = std::function<std::unique_ptr<PreviewTimer>()>;

// Backed by a precise QTimer.
std::unique_ptr<PreviewTimer> makeQtPreviewTimer();

}  // namespace zv
