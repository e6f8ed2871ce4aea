#pragma once

#include <functional>

#include <QList>
#include <QWidget>

#include "features/simulation/grid/domain/entities/simulation_layout_type.h"

namespace zv {

class ActionButton;
class ThemedTextButton;

// The four layout buttons, the selected layout's on the theme's accent colour. Always enabled.
class SimulationLayoutControls : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLeftInset = 80;
    static constexpr int kIconSize = 50;
    static constexpr int kSpacing = 8;

    SimulationLayoutControls(SimulationLayoutType selected,
                             const std::function<void(SimulationLayoutType)>& onPressed,
                             QWidget* parent = nullptr);

    void setSelected(SimulationLayoutType layout);
    SimulationLayoutType selected() const { return selected_; }
    ActionButton* button(SimulationLayoutType layout) const;
    // The box behind a button: accent when selected, else the theme's base colour.
    QColor boxColor(SimulationLayoutType layout) const;

private:
    SimulationLayoutType selected_;
    QList<QWidget*> boxes_;
    QList<ActionButton*> buttons_;
};

// "Stream All" and "Stop All", each in a 2-pixel white frame.
class SimulationStreamButtons : public QWidget {
    Q_OBJECT
public:
    SimulationStreamButtons(std::function<void()> onStreamAll, std::function<void()> onStopAll,
                            QWidget* parent = nullptr);

    ThemedTextButton* streamAllButton() const { return streamAll_; }
    ThemedTextButton* stopAllButton() const { return stopAll_; }

private:
    ThemedTextButton* streamAll_ = nullptr;
    ThemedTextButton* stopAll_ = nullptr;
};

// The 80-pixel bar under the grid: layout buttons left, stream buttons in the middle while there is
// room, logo flush right (placeSimulationBottomControls).
class SimulationBottomControls : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 80;

    // Takes the three children.
    SimulationBottomControls(QWidget* layoutControls, QWidget* streamButtons, QWidget* logo,
                             QWidget* parent = nullptr);

    QWidget* layoutControls() const { return layoutControls_; }
    QWidget* streamButtons() const { return streamButtons_; }
    QWidget* logo() const { return logo_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void place();

    QWidget* layoutControls_;
    QWidget* streamButtons_;
    QWidget* logo_;
};

}  // namespace zv
