/*
 * Keeps one toggle button in step with two sources: whether the grid is enabled and whether the
 * preview is streaming. Both sources call refresh, which derives the button's whole state from
 * them. A press goes to the grid notifier, and the selected look is read back from its state
 * rather than kept in this widget.
 */
#include "features/preview_overlay/presentation/widgets/grid_toggle_button.h"

#include <QHBoxLayout>

#include "core/di/provider_container.h"
#include "features/preview_overlay/presentation/providers/grid_notifier.h"
#include "features/preview_overlay/presentation/providers/preview_overlay_stream_status.h"
#include "presentation/widgets/buttons/interactive_button.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"

namespace zv {

GridToggleButton::GridToggleButton(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      grid_(container.readShared(gridProvider)),
      status_(container.readShared(previewOverlayStreamStatusProvider)) {
    setObjectName(QStringLiteral("GridToggleButton"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    button_ = ButtonFactory::createSvgToggleButton(false, QStringLiteral("grid"), {},
                                                   QStringLiteral("grid_selected"));
    button_->setObjectName(QStringLiteral("grid-toggle"));
    button_->setAccessibleName(QStringLiteral("Grid"));
    CustomHoverTooltipParams tip;
    tip.message = QStringLiteral("Grid");
    tip.child = button_;
    tip.placement = CustomHoverTooltipPlacement::belowCenter;
    // The tooltip goes into the layout in place of the button, which it wraps as its child.
    layout->addWidget(new CustomHoverTooltip(std::move(tip)));
    grid_->listen(this, [this](const auto&, const auto&) { refresh(); });
    status_->listen(this, [this](const auto&, const auto&) { refresh(); });
    // Sets the initial look from the current states, without waiting for a change.
    refresh();
}

void GridToggleButton::refresh() {
    // Starts from the button's present parameters so that icons and other settings survive the
    // update.
    InteractiveButtonParams params = button_->params();
    const bool streaming = status_->state().isStreaming;
    params.isSelected = grid_->state().isEnabled;
    params.isDisabled = !streaming;
    if (streaming) {
        params.onPressed = [grid = grid_.get()](bool selected) { grid->setEnabled(selected); };
    } else {
        // Clears the handler of an earlier streaming phase.
        params.onPressed = {};
    }
    button_->setParams(std::move(params));
}

}  // namespace zv
