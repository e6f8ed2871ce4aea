/*
 * Builds the simulation page and ties it to the grid notifier in both directions. Slot actions,
 * layout buttons and stream buttons call the notifier or open the camera dialog. What comes of
 * them returns through one listener, which hands each new state to the grid and the layout buttons
 * and raises snack bars for messages.
 */
#include "features/simulation/grid/presentation/pages/simulation_page.h"

#include <QVBoxLayout>

#include "core/di/provider_container.h"
#include "features/branding/presentation/widgets/logo_widget.h"
#include "features/simulation/grid/presentation/providers/simulation_grid_notifier.h"
#include "features/simulation/grid/presentation/utils/simulation_grid_operation.h"
#include "features/simulation/grid/presentation/widgets/available_cameras_dialog.h"
#include "features/simulation/grid/presentation/widgets/simulation_bottom_controls.h"
#include "features/simulation/grid/presentation/widgets/simulation_camera_grid.h"
#include "presentation/feedback/snackbar_service.h"

namespace zv {

SimulationPage::SimulationPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), notifier_(container.read(simulationGridNotifierProvider)) {
    setObjectName(QStringLiteral("simulationPage"));
    // Serves only to give the widgets their first content; later states reach them through the
    // listener below.
    const SimulationState& state = notifier_.state();

    SimulationGridActions actions;
    actions.openAddDialog = [this](int slotIndex) {
        AvailableCamerasDialog::show(container_, this, slotIndex, SimulationSlotCameraDialogMode::add);
    };
    actions.openEditDialog = [this](int slotIndex) {
        AvailableCamerasDialog::show(container_, this, slotIndex, SimulationSlotCameraDialogMode::edit);
    };
    actions.clearSlot = [this](int slotIndex) {
        startSimulationGridOperation(notifier_.clearSlot(slotIndex));
    };
    actions.toggleSlotInfoVisibility = [this](int slotIndex) {
        notifier_.toggleSlotInfoVisibility(slotIndex);
    };
    grid_ = new SimulationCameraGrid(container_, actions, state, this);

    layoutControls_ = new SimulationLayoutControls(state.layout(), [this](SimulationLayoutType layout) {
        startSimulationGridOperation(notifier_.setLayout(layout));
    });
    streamButtons_ =
        new SimulationStreamButtons([this] { startSimulationGridOperation(notifier_.streamAll()); },
                                    [this] { startSimulationGridOperation(notifier_.stopAll()); });
    bottom_ = new SimulationBottomControls(layoutControls_, streamButtons_, new LogoWidget(container_), this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, kBottomSpace);
    column->setSpacing(0);
    column->addWidget(grid_, 1);
    column->addWidget(bottom_, 0);

    notifier_.listen(this, [this](const SimulationState& previous, const SimulationState& next) {
        grid_->setState(next);
        layoutControls_->setSelected(next.layout());
        // Compared with the previous state, so that a message carried along by a later change is
        // not shown twice. The same text shows again only after a state without it, which is why
        // the notifier drops an old error before it repeats its hint.
        if (next.error() && next.error() != previous.error()) SnackbarService::showError(this, *next.error());
        // Warnings follow the same rule as errors, but stay for their own, longer time.
        if (next.warning() && next.warning() != previous.warning()) {
            SnackbarService::showWarning(this, *next.warning(), std::nullopt, std::nullopt,
                                         kWarningDurationMs);
        }
    });
}

}  // namespace zv
