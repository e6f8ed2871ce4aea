/*
 * Implements ControlTimer on a QTimer and provides the factory through which timers are made.
 * start() stores a handler, and each timeout calls it.
 */
#include "features/property_controls/presentation/utils/control_timer.h"

#include <QTimer>

namespace zv {

namespace {

class QtControlTimer final : public ControlTimer {
public:
    QtControlTimer() {
        timer_.setTimerType(Qt::PreciseTimer);
        // The lambda may capture this because timer_ is a member and cannot outlive the object.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // The handler may stop or restart this timer, or destroy its owner: call a copy.
            auto handler = onFire_;
            if (handler) handler();
        });
    }
    // On a running timer this replaces the handler and begins a new full interval.
    void start(int intervalMs, bool repeating, std::function<void()> onFire) override {
        onFire_ = std::move(onFire);
        timer_.setSingleShot(!repeating);
        timer_.start(intervalMs);
    }
    // Keeps onFire_, and whatever it captured, until the next start() or destruction.
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> onFire_;
};

}  // namespace

std::unique_ptr<ControlTimer> makeQtControlTimer() { return std::make_unique<QtControlTimer>(); }

const Provider<ControlTimerFactory> controlTimerFactoryProvider{
    [](ProviderContainer&) { return std::make_unique<ControlTimerFactory>(&makeQtControlTimer); },
    "controlTimerFactoryProvider"};

}  // namespace zv
