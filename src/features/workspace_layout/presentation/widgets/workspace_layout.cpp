/*
 * Lays out a surface as a row of one or two panel columns beside a main area, and picks which of
 * two view models drives it. WorkspaceLayout watches the viewport mode and both models and passes
 * the matching state to WorkspaceSurfaceLayout, which puts off a single rebuild to the event loop.
 * A rebuild makes new drop slots but reuses the panels it keeps per id, parking the undrawn ones
 * hidden. The shared drag notifier, together with a view model flag, decides when the preview
 * target covers the main area.
 */
#include "features/workspace_layout/presentation/widgets/workspace_layout.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "core/errors/app_errors.h"
#include "features/workspace_layout/presentation/providers/workspace_layout_providers.h"
#include "features/workspace_layout/presentation/widgets/workspace_drop_slot.h"
#include "features/workspace_layout/presentation/widgets/workspace_layout_column.h"
#include "features/workspace_layout/presentation/widgets/workspace_layout_keys.h"
#include "features/workspace_layout/presentation/widgets/workspace_panel.h"
#include "features/workspace_layout/presentation/widgets/workspace_preview_secondary_drop_target.h"
#include "features/workspace_layout/presentation/widgets/workspace_responsive_layout.h"

namespace zv {

// The main area: the surface's main content with the secondary-column drop target stacked over it.
class WorkspaceSurfaceMainArea : public QWidget {
public:
    explicit WorkspaceSurfaceMainArea(QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The width hint of the main content is ignored; the row's stretch gives the area whatever
        // the columns leave.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // Stands outside the layout, so resizeEvent sizes it by hand. It stays null until the surface
    // layout sets it, hence the check there.
    QWidget* overlay = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (overlay) overlay->setGeometry(rect());
    }
};

WorkspaceSurfaceLayout::WorkspaceSurfaceLayout(ProviderContainer& container, WorkspaceSurfaceId surface,
                                               const WorkspaceLayoutViewModel& viewModel, QWidget* parent)
    : QWidget(parent),
      container_(container),
      surface_(surface),
      viewModel_(viewModel),
      drag_(watchWorkspaceDrag(container, surface)) {
    setObjectName(WorkspaceLayoutKeys::surface(surface));
    const auto& definition = container_.read(workspaceSurfaceDefinitionProvider, surface_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    primary_ = new WorkspaceColumnBoundary(WorkspaceColumnId::primary, drag_,
                                           new WorkspaceLayoutColumn(WorkspaceColumnId::primary), this);
    secondary_ = new WorkspaceColumnBoundary(WorkspaceColumnId::secondary, drag_,
                                             new WorkspaceLayoutColumn(WorkspaceColumnId::secondary), this);
    secondaryGap_ = new QWidget(this);
    secondaryGap_->setFixedWidth(8);
    auto* gap = new QWidget(this);
    gap->setFixedWidth(8);

    auto* main = new WorkspaceSurfaceMainArea(this);
    mainArea_ = main;
    // A surface without a builder gets an empty widget, so the area still has something to lay out
    // under the overlay.
    mainContent_ = definition.mainContentBuilder ? definition.mainContentBuilder(container_) : new QWidget;
    main->layout()->addWidget(mainContent_);
    previewTarget_ =
        new WorkspacePreviewSecondaryDropTarget(container_, surface_, viewModel_.availablePanelIds, main);
    main->overlay = previewTarget_;
    previewTarget_->hide();

    // Made once and handed to the primary column again on each rebuild, so it keeps its state.
    // Null when the surface has no header.
    if (definition.pinnedHeaderBuilder) pinnedHeader_ = definition.pinnedHeaderBuilder(container_);

    row->addWidget(primary_);
    row->addWidget(gap);
    row->addWidget(secondary_);
    row->addWidget(secondaryGap_);
    row->addWidget(mainArea_, 1);

    connect(drag_.get(), &NotifierBase::changed, this, [this] { refreshPreviewTarget(); });
    // The first build runs at once; later ones go through setViewModel and wait for the event
    // loop.
    rebuild();
}

WorkspaceSurfaceLayout::~WorkspaceSurfaceLayout() = default;

// Null for an id that has not been drawn yet. Once made, a panel is still found here while it is
// parked.
WorkspacePanel* WorkspaceSurfaceLayout::panel(WorkspacePanelId id) const {
    auto it = panels_.find(id);
    return it == panels_.end() ? nullptr : it->second;
}

void WorkspaceSurfaceLayout::setViewModel(const WorkspaceLayoutViewModel& viewModel) {
    if (viewModel == viewModel_) return;
    viewModel_ = viewModel;
    // The newest model is already stored, so the rebuild that is waiting will draw it. Three calls
    // in one event give one rebuild with the third model.
    if (rebuildPending_) return;
    rebuildPending_ = true;
    // Never inside the drop that changed the board: its slot is still on the stack.
    QTimer::singleShot(0, this, [this] {
        rebuildPending_ = false;
        rebuild();
    });
}

// Lists a column's widgets as the optional header, then a slot and a panel for each id. With ids a
// and b, panel a gets the intents "before a" and "before b", and panel b gets "before b" and the
// column end. The lower side of one panel thus means the same drop as the upper side of the next.
std::vector<QWidget*> WorkspaceSurfaceLayout::sectionChildren(WorkspaceColumnId column,
                                                              const std::vector<WorkspacePanelId>& ids,
                                                              QWidget* pinnedHeader) {
    std::vector<QWidget*> children;
    if (pinnedHeader) children.push_back(pinnedHeader);
    const auto& registry = container_.read(workspacePanelRegistryProvider);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto id = ids[i];
        registry.definitionFor(id);  // a missing definition is a build fault of this surface
        const WorkspaceDropBefore before{column, id};
        const WorkspaceDropIntent after = i + 1 < ids.size()
                                              ? WorkspaceDropIntent(WorkspaceDropBefore{column, ids[i + 1]})
                                              : WorkspaceDropIntent(WorkspaceDropAtColumnEnd{column});
        // The first slot gets 0.1 only if nothing stands above it; under a pinned header it gets
        // 16 like the others.
        const double idle = (i == 0 && !pinnedHeader) ? 0.1 : 16.0;
        auto* slot = new WorkspaceDropSlot(container_, surface_, before, viewModel_.isDragEnabled,
                                           viewModel_.availablePanelIds, false, idle);
        slots_.emplace_back(slot);
        children.push_back(slot);

        WorkspacePanelPlacement placement{viewModel_.collapsedPanelIds.contains(id), viewModel_.isDragEnabled,
                                          before, after, viewModel_.availablePanelIds};
        // A reference into the map: a new id inserts a null entry, and the assignment below fills
        // that entry. A known id keeps its widget and only receives the new placement.
        auto*& panel = panels_[id];
        if (!panel) {
            panel = new WorkspacePanel(container_, surface_, id, placement, this);
        } else {
            panel->setPlacement(placement);
        }
        children.push_back(panel);
    }
    return children;
}

WorkspaceDropSlot* WorkspaceSurfaceLayout::columnEndSlot(WorkspaceColumnId column, bool isColumnEmpty) {
    auto* slot =
        new WorkspaceDropSlot(container_, surface_, WorkspaceDropAtColumnEnd{column},
                              viewModel_.isDragEnabled, viewModel_.availablePanelIds, isColumnEmpty, 0.1);
    slots_.emplace_back(slot);
    return slot;
}

void WorkspaceSurfaceLayout::rebuild() {
    // The old slots are moved aside first, because sectionChildren and columnEndSlot append the
    // new ones to slots_.
    auto oldSlots = std::move(slots_);
    slots_.clear();

    const bool dual = viewModel_.renderMode == WorkspaceRenderMode::dualColumn;
    primary_->column()->setChildren(
        sectionChildren(WorkspaceColumnId::primary, viewModel_.primaryPanelIds, pinnedHeader_),
        columnEndSlot(WorkspaceColumnId::primary, viewModel_.primaryPanelIds.empty()));
    primary_->setDragEnabled(viewModel_.isDragEnabled);
    if (dual) {
        secondary_->column()->setChildren(
            sectionChildren(WorkspaceColumnId::secondary, viewModel_.secondaryPanelIds, nullptr),
            columnEndSlot(WorkspaceColumnId::secondary, viewModel_.secondaryPanelIds.empty()));
    } else {
        // Empties the secondary column's list. Panels that the primary column has not taken over
        // are parked below.
        secondary_->column()->setChildren({}, nullptr);
    }
    secondary_->setDragEnabled(viewModel_.isDragEnabled && dual);
    secondary_->setVisible(dual);
    secondaryGap_->setVisible(dual);

    // Panels that are not drawn now wait here, hidden, with their state.
    for (auto& [id, panel] : panels_) {
        const auto& p = viewModel_.primaryPanelIds;
        const auto& s = viewModel_.secondaryPanelIds;
        // With one column drawn, a panel listed only among the secondary ids counts as not shown.
        const bool shown = std::find(p.begin(), p.end(), id) != p.end() ||
                           (dual && std::find(s.begin(), s.end(), id) != s.end());
        if (!shown) {
            panel->hide();
            // Moves the panel out of the column's content, so it is no longer laid out there but
            // still has an owner.
            panel->setParent(this);
            panel->hide();
        }
    }
    for (auto& slot : oldSlots) {
        // The pointer reads null for a slot that is already gone. The others disappear at once and
        // are deleted when control is back in the event loop.
        if (slot) {
            slot->hide();
            slot->deleteLater();
        }
    }
    previewTarget_->setAvailablePanelIds(viewModel_.availablePanelIds);
    refreshPreviewTarget();
}

void WorkspaceSurfaceLayout::refreshPreviewTarget() {
    // Both are needed: the view model has to offer the target, and a drag has to be running. This
    // runs after a rebuild and on each change of the drag state, since either can alter the
    // answer.
    const bool show = viewModel_.showsPreviewSecondaryDropTarget && drag_->state().isActive();
    previewTarget_->setVisible(show);
    if (show) {
        // The target is a sibling of the main content, so it is fitted to the area and raised
        // above it on each showing.
        previewTarget_->setGeometry(mainArea_->rect());
        previewTarget_->raise();
    }
}

WorkspaceLayout::WorkspaceLayout(ProviderContainer& container, WorkspaceSurfaceId surface, QWidget* parent)
    : QWidget(parent),
      single_(container.read(workspaceLayoutViewModelProvider,
                             WorkspaceLayoutViewModelArgs{surface, WorkspaceViewportMode::singleColumn})),
      dual_(container.read(workspaceLayoutViewModelProvider,
                           WorkspaceLayoutViewModelArgs{surface, WorkspaceViewportMode::dualColumn})) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    responsive_ = new WorkspaceResponsiveLayout(container.read(workspaceResponsivePolicyProvider),
                                                WorkspaceViewportMode::dualColumn, this);
    layout->addWidget(responsive_);
    // Starts from the two-column model to match the mode given to the responsive layout above. The
    // connections below correct it when the mode changes.
    surfaceLayout_ = new WorkspaceSurfaceLayout(container, surface, dual_.state());
    responsive_->setChild(surfaceLayout_);

    connect(responsive_, &WorkspaceResponsiveLayout::viewportModeChanged, this,
            [this] { updateViewModel(); });
    // Both models are watched although one is drawn at a time. A change in the other one passes
    // the current state again, which setViewModel drops as equal.
    connect(&single_, &NotifierBase::changed, this, [this] { updateViewModel(); });
    connect(&dual_, &NotifierBase::changed, this, [this] { updateViewModel(); });
}

WorkspaceViewportMode WorkspaceLayout::viewportMode() const { return responsive_->metrics().viewportMode; }

void WorkspaceLayout::updateViewModel() {
    surfaceLayout_->setViewModel(viewportMode() == WorkspaceViewportMode::dualColumn ? dual_.state()
                                                                                     : single_.state());
}

}  // namespace zv
