#pragma once

#include <QList>
#include <QWidget>

#include "features/simulation/grid/domain/entities/simulation_state.h"
#include "features/simulation/grid/presentation/models/simulation_grid_actions.h"

class QGridLayout;
class QLabel;

namespace zv {

class ProviderContainer;
class SimulationSlotWidget;

// The veil over a busy grid: it takes every press, so nothing beneath it reacts.
class SimulationBusyOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kText = "Applying camera configuration...";

    explicit SimulationBusyOverlay(QWidget* parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int timer_ = 0;
    int angle_ = 0;
};

// The visible slots of the grid state in the layout's rows and columns, each slot an equal share,
// with a busy veil while the notifier works. One slot view per slot index lives as long as the
// grid, so a state change updates the views in place.
class SimulationCameraGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 12;
    static constexpr int kMargin = 8;

    SimulationCameraGrid(ProviderContainer& container, const SimulationGridActions& actions,
                         const SimulationState& state = SimulationState::initial(),
                         QWidget* parent = nullptr);

    void setState(const SimulationState& state);
    const SimulationState& state() const { return state_; }

    // The view of a slot index (0..7), shown or not.
    SimulationSlotWidget* slotWidget(int slotIndex) const;
    // The slot indexes laid out, row by row.
    QList<QList<int>> shownRows() const;
    SimulationBusyOverlay* busyOverlay() const { return overlay_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyLayout();

    SimulationState state_;
    QGridLayout* grid_ = nullptr;
    QList<SimulationSlotWidget*> slots_;
    SimulationBusyOverlay* overlay_ = nullptr;
    std::optional<SimulationLayoutType> laidOut_;
};

}  // namespace zv
