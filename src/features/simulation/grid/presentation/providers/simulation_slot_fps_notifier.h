#pragma once

#include <map>
#include <memory>
#include <optional>

#include <QColor>
#include <QHash>
#include <QMap>
#include <QString>

#include "core/async/clock.h"
#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"

namespace zv {

class LocalCameraStreamFpsCalculator;

// Slot index -> the slot's last published frame rate (frames per second).
using SimulationSlotFpsMap = QMap<int, double>;

// The measured frame rate of each slot stream, thinned to one change a second per slot while frames
// flow; a fall to 0 and the rise after it show at once. A local slot's rate comes from its stream
// worker; a network camera slot's is measured here, from the frames its player puts on the slot's view.
class SimulationSlotFpsNotifier : public StateNotifier<SimulationSlotFpsMap> {
public:
    static constexpr qint64 kPublishIntervalMs = 1000;

    // The clock is borrowed; it outlives the notifier.
    explicit SimulationSlotFpsNotifier(const Clock& clock);
    ~SimulationSlotFpsNotifier() override;

    // A rate that is not a finite number is dropped.
    void setFps(int slotIndex, double fps);
    // A new picture was put on the slot's view (network camera slots): the rate of these pictures,
    // measured as a local stream's (pictures counted over the last second; none before a second of
    // pictures), becomes the slot's.
    void frameShown(int slotIndex);
    // No picture came for a while (a network camera gone quiet): the rate is 0 until pictures come
    // again, measured afresh.
    void framesStopped(int slotIndex);
    // Forgets the slot's time and measurement in any case; publishes only when the slot had a rate.
    void clearSlot(int slotIndex);

private:
    void publish(int slotIndex, double fps);

    const Clock& clock_;
    // When each slot last published a positive rate.
    QHash<int, qint64> publishedAtMs_;
    // The pictures shown on each network camera slot.
    std::map<int, std::unique_ptr<LocalCameraStreamFpsCalculator>> shownFrames_;
};

// One slot's rate, 0 until it reports; its listeners hear of that slot's changes only.
class SimulationSlotFpsValueNotifier : public StateNotifier<double> {
public:
    SimulationSlotFpsValueNotifier(SimulationSlotFpsNotifier& rates, int slotIndex);
};

struct SimulationSlotFpsDisplayRequest {
    int slotIndex = 0;
    std::optional<int> targetFps{};

    friend bool operator==(const SimulationSlotFpsDisplayRequest&,
                           const SimulationSlotFpsDisplayRequest&) = default;
};

// How the slot's frame-rate badge shows a rate against the slot's target rate.
struct SimulationSlotFpsDisplayConfig {
    double fps = 0;
    QColor backgroundColor{};
    QColor foregroundColor{};
    bool showWarning = false;
    std::optional<QString> warningMessage{};

    // Normal without a positive target or rate; amber below 75 % of the target, red below 50 %.
    static SimulationSlotFpsDisplayConfig forRate(double fps, std::optional<int> targetFps);

    friend bool operator==(const SimulationSlotFpsDisplayConfig&,
                           const SimulationSlotFpsDisplayConfig&) = default;
};

// The display of one slot's rate against a target, following the slot's rate.
class SimulationSlotFpsDisplayNotifier : public StateNotifier<SimulationSlotFpsDisplayConfig> {
public:
    SimulationSlotFpsDisplayNotifier(SimulationSlotFpsValueNotifier& rate, std::optional<int> targetFps);
};

// For the life of the application; tests override it with a notifier on their own clock.
inline const Provider<SimulationSlotFpsNotifier> simulationSlotFpsProvider{
    [](ProviderContainer&) { return std::make_unique<SimulationSlotFpsNotifier>(SystemClock::instance()); },
    "simulationSlotFpsProvider"};

inline const ProviderFamily<SimulationSlotFpsValueNotifier, int> simulationSlotFpsValueProvider{
    [](ProviderContainer& c, const int& slotIndex) {
        return std::make_unique<SimulationSlotFpsValueNotifier>(c.read(simulationSlotFpsProvider), slotIndex);
    },
    "simulationSlotFpsValueProvider"};

inline const ProviderFamily<SimulationSlotFpsDisplayNotifier, SimulationSlotFpsDisplayRequest>
    simulationSlotFpsDisplayProvider{
        [](ProviderContainer& c, const SimulationSlotFpsDisplayRequest& request) {
            return std::make_unique<SimulationSlotFpsDisplayNotifier>(
                c.read(simulationSlotFpsValueProvider, request.slotIndex), request.targetFps);
        },
        "simulationSlotFpsDisplayProvider"};

}  // namespace zv
