/*
 * Measures how fast frames are shown in each slot and turns the rate into what a slot displays.
 * Shown frames feed a meter per slot, whose readings pass through setFps(), the place where
 * publishing is slowed down, into a map of rates by slot. The value notifier narrows that map to
 * one slot, and the display notifier adds colours and a warning relative to a target rate.
 */
#include "features/simulation/grid/presentation/providers/simulation_slot_fps_notifier.h"

#include <cmath>

#include "features/local_camera/data/services/streaming/local_camera_stream_isolate.h"

namespace zv {

SimulationSlotFpsNotifier::SimulationSlotFpsNotifier(const Clock& clock)
    : StateNotifier(SimulationSlotFpsMap{}), clock_(clock) {}

// Defined here because deleting the meters held in shownFrames_ needs their complete type, which
// the include above provides.
SimulationSlotFpsNotifier::~SimulationSlotFpsNotifier() = default;

void SimulationSlotFpsNotifier::frameShown(int slotIndex) {
    auto& meter = shownFrames_[slotIndex];
    if (!meter) {
        // The meter's clock is in microseconds: 16 ms becomes 16000.
        meter = std::make_unique<LocalCameraStreamFpsCalculator>(
            [this] { return static_cast<std::int64_t>(clock_.elapsedMs()) * 1000; });
    }
    setFps(slotIndex, meter->calculate());
}

void SimulationSlotFpsNotifier::setFps(int slotIndex, double fps) {
    if (!std::isfinite(fps)) return;
    const std::optional<double> previous =
        state().contains(slotIndex) ? std::optional<double>(state().value(slotIndex)) : std::nullopt;
    // A stop is published without delay, and a repeated zero is skipped. Forgetting the publish
    // time lets the next positive rate through at once.
    if (fps <= 0) {
        publishedAtMs_.remove(slotIndex);
        if (previous == fps) return;
        publish(slotIndex, fps);
        return;
    }
    const qint64 now = clock_.elapsedMs();
    // Throttles only a slot that is already running. A reading inside the interval is dropped, not
    // queued.
    if (!previous || *previous > 0) {
        const auto at = publishedAtMs_.constFind(slotIndex);
        if (at != publishedAtMs_.cend() && now - *at < kPublishIntervalMs) return;
    }
    publishedAtMs_.insert(slotIndex, now);
    publish(slotIndex, fps);
}

// Dropping the meter makes later frames start a new measurement. The slot stays in the map with 0,
// whereas clearSlot() removes it.
void SimulationSlotFpsNotifier::framesStopped(int slotIndex) {
    shownFrames_.erase(slotIndex);
    setFps(slotIndex, 0);
}

void SimulationSlotFpsNotifier::clearSlot(int slotIndex) {
    publishedAtMs_.remove(slotIndex);
    shownFrames_.erase(slotIndex);
    if (!state().contains(slotIndex)) return;
    SimulationSlotFpsMap next = state();
    next.remove(slotIndex);
    setState(std::move(next));
}

void SimulationSlotFpsNotifier::publish(int slotIndex, double fps) {
    SimulationSlotFpsMap next = state();
    next.insert(slotIndex, fps);
    setState(std::move(next));
}

SimulationSlotFpsValueNotifier::SimulationSlotFpsValueNotifier(SimulationSlotFpsNotifier& rates,
                                                               int slotIndex)
    : StateNotifier(rates.state().value(slotIndex, 0.0)) {
    rates.listen(this, [this, slotIndex](const SimulationSlotFpsMap&, const SimulationSlotFpsMap& next) {
        setState(next.value(slotIndex, 0.0));
    });
}

SimulationSlotFpsDisplayConfig SimulationSlotFpsDisplayConfig::forRate(double fps,
                                                                       std::optional<int> targetFps) {
    SimulationSlotFpsDisplayConfig normal{fps, QColor::fromRgba(0xFFF0F0F0u), QColor::fromRgba(0xFF003A66u),
                                          false, std::nullopt};
    // Without a usable target or a positive rate there is no ratio to judge, so no warning
    // appears; the negated comparison also catches NaN.
    if (!targetFps || *targetFps <= 0 || !(fps > 0)) return normal;
    const double ratio = fps / *targetFps;
    // The stricter limit is tested first. With a target of 30, a rate of 14 gives 0.47 and the
    // first warning, 15 gives exactly 0.5 and the second, and 24 gives 0.8 and none.
    if (ratio < 0.5) {
        return {fps, QColor::fromRgba(0xFFF2DBDBu), QColor::fromRgba(0xFFFF0000u), true,
                QStringLiteral("Warning: < 50% of target FPS")};
    }
    if (ratio < 0.75) {
        return {fps, QColor::fromRgba(0xFFFCF4CCu), QColor::fromRgba(0xFFDD8323u), true,
                QStringLiteral("Warning: < 75% of target FPS")};
    }
    return normal;
}

SimulationSlotFpsDisplayNotifier::SimulationSlotFpsDisplayNotifier(SimulationSlotFpsValueNotifier& rate,
                                                                   std::optional<int> targetFps)
    : StateNotifier(SimulationSlotFpsDisplayConfig::forRate(rate.state(), targetFps)) {
    rate.listen(this, [this, targetFps](double, double next) {
        setState(SimulationSlotFpsDisplayConfig::forRate(next, targetFps));
    });
}

}  // namespace zv
