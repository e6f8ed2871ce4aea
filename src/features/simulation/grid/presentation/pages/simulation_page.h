#pragma once

#include <QWidget>

namespace zv {

class ProviderContainer;
class SimulationBottomControls;
class SimulationCameraGrid;
class SimulationGridNotifier;
class SimulationLayoutControls;
class SimulationStreamButtons;

// The Simulation tab: the camera grid above the bottom bar (layout buttons, "Stream All" and
// "Stop All", the header logo). Everything goes through the grid's notifier; each new error of the
// grid shows as a red snack bar.
class SimulationPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBottomSpace = 4;
    // A warning names one value a line: long enough to read them.
    static constexpr int kWarningDurationMs = 8000;

    explicit SimulationPage(ProviderContainer& container, QWidget* parent = nullptr);

    SimulationCameraGrid* grid() const { return grid_; }
    SimulationBottomControls* bottomControls() const { return bottom_; }
    SimulationLayoutControls* layoutControls() const { return layoutControls_; }
    SimulationStreamButtons* streamButtons() const { return streamButtons_; }

private:
    ProviderContainer& container_;
    SimulationGridNotifier& notifier_;
    SimulationCameraGrid* grid_ = nullptr;
    SimulationLayoutControls* layoutControls_ = nullptr;
    SimulationStreamButtons* streamButtons_ = nullptr;
    SimulationBottomControls* bottom_ = nullptr;
};

}  // namespace zv
