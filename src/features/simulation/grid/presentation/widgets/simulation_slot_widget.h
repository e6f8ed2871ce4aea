#pragma once

#include <memory>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "features/simulation/grid/domain/entities/simulation_state.h"
#include "features/simulation/grid/presentation/models/simulation_grid_actions.h"
#include "features/simulation/grid/presentation/view_models/simulation_slot_view_model.h"
#include "presentation/theme/theme_colors.h"

class QLabel;

namespace zv {

class ActionButton;
class CameraInfoSection;
class CustomHoverTooltip;
class PreviewSection;
class ProviderContainer;
class SimulationSlotEntity;

// The strip below a slot's picture with the round button that shows or hides the slot's info.
class SimulationInfoToggle : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 35;

    SimulationInfoToggle(int slotIndex, bool isInfoHidden, std::function<void()> onPressed,
                         QWidget* parent = nullptr);

    void setInfoHidden(bool isInfoHidden);
    ActionButton* button() const { return button_; }
    // "Show Info" while the info is hidden, else "Hide Info".
    QString tooltipText() const;

protected:
    // A dark disc behind the button keeps it visible over any picture.
    void paintEvent(QPaintEvent* event) override;

private:
    bool hidden_;
    ActionButton* button_ = nullptr;
    CustomHoverTooltip* tooltip_ = nullptr;
};

// One slot of the grid: a big camera button when empty; otherwise the picture, the info toggle, the
// camera info and the edit and clear buttons. Changes in place, so the picture's view survives
// changes of the slot's state.
class SimulationSlotWidget : public QWidget {
    Q_OBJECT
public:
    SimulationSlotWidget(ProviderContainer& container, std::shared_ptr<const SimulationSlotEntity> slot,
                         SimulationGridActions actions, QWidget* parent = nullptr);

    void setSlot(std::shared_ptr<const SimulationSlotEntity> slot);
    // What the slot's last operation failed at, shown over the slot until it goes; none hides it.
    void setFailure(const std::optional<SimulationSlotFailure>& failure);
    // The shown failure's text; empty when none is shown.
    QString failureText() const;
    const SimulationSlotViewModel& viewModel() const { return viewModel_; }
    const std::shared_ptr<const SimulationSlotEntity>& slot() const { return slot_; }

    // Null while the slot is empty.
    PreviewSection* preview() const { return preview_; }
    CameraInfoSection* info() const { return info_; }
    SimulationInfoToggle* infoToggle() const { return toggle_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void buildEmptyBody();
    void buildConnectedBody();
    void placeActions();
    void placeFailure();
    const ThemeColors& colors() const;

    ProviderContainer& container_;
    std::shared_ptr<const SimulationSlotEntity> slot_;
    SimulationGridActions actions_;
    SimulationSlotViewModel viewModel_;
    QPointer<QWidget> body_;
    QPointer<QWidget> slotActions_;
    PreviewSection* preview_ = nullptr;
    CameraInfoSection* info_ = nullptr;
    SimulationInfoToggle* toggle_ = nullptr;
    QLabel* failure_ = nullptr;
    std::optional<SimulationSlotFailure> failureShown_;
};

}  // namespace zv
