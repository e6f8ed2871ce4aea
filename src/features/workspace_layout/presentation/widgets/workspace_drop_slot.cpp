/*
 * Shows where a dragged panel can go and passes the drop on. A slot listens to the surface's drag
 * notifier, and each change runs refresh, which works out from the drag state whether the slot is
 * live or hovered and sets the height, the indicator and the accessible name to match. The drag
 * session calls the panel methods, which hand the slot's intent to the notifier; the slot keeps no
 * hover flag of its own.
 */
#include "features/workspace_layout/presentation/widgets/workspace_drop_slot.h"

#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/workspace_layout/presentation/providers/workspace_layout_providers.h"
#include "features/workspace_layout/presentation/providers/workspace_panel_registry_providers.h"
#include "features/workspace_layout/presentation/widgets/workspace_height_animator.h"
#include "features/workspace_layout/presentation/widgets/workspace_layout_keys.h"
#include "presentation/theme/theme_colors.h"

namespace zv {

WorkspaceDropIndicator::WorkspaceDropIndicator(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WorkspaceDropIndicator::setStrength(double strength) {
    strength_ = strength;
    update();
}

void WorkspaceDropIndicator::setPlusSize(int size) {
    plusSize_ = size;
    update();
}

void WorkspaceDropIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = KitColors::accentOrange;
    // Strength 0 gives a fill alpha of 0.08 and a line alpha of 0.4, strength 1 gives 0.18 and
    // 1.0.
    fill.setAlphaF(0.08 + 0.10 * strength_);
    QColor line = KitColors::accentOrange;
    line.setAlphaF(0.4 + 0.6 * strength_);
    // Inset by 1 so that the outer half of the 1.5 wide outline is not cut off at the widget's
    // edge.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(line, 1.5));
    p.setBrush(fill);
    p.drawRoundedRect(r, 8, 8);
    // The plus takes at most 80 % of the shorter side: size 24 in a box 20 high shrinks to 16.
    // Below 4, as in a slot that has barely opened, it is left out.
    const double s = std::min<double>(plusSize_, std::min(r.width(), r.height()) * 0.8);
    if (s >= 4) {
        const QPointF c = r.center();
        p.setPen(QPen(line, std::max(2.0, s / 8), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(c.x() - s / 2, c.y()), QPointF(c.x() + s / 2, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - s / 2), QPointF(c.x(), c.y() + s / 2));
    }
}

WorkspaceDropSlot::WorkspaceDropSlot(ProviderContainer& container, WorkspaceSurfaceId surface,
                                     WorkspaceDropIntent intent, bool isDragEnabled,
                                     WorkspacePanelIdSet availablePanelIds, bool isColumnEmpty,
                                     double idleHeight, QWidget* parent)
    : QWidget(parent),
      container_(container),
      intent_(intent),
      isDragEnabled_(isDragEnabled),
      available_(std::move(availablePanelIds)),
      isColumnEmpty_(isColumnEmpty),
      idleHeight_(idleHeight),
      drag_(watchWorkspaceDrag(container, surface)),
      animationMs_(static_cast<int>(container.read(workspaceAnimationDurationProvider).count())) {
    if (const auto* before = std::get_if<WorkspaceDropBefore>(&intent_)) {
        setObjectName(WorkspaceLayoutKeys::dropBefore(before->columnId, before->anchorPanelId));
    } else {
        setObjectName(WorkspaceLayoutKeys::dropEnd(columnIdOf(intent_)));
    }
    indicator_ = new WorkspaceDropIndicator(this);
    if (const auto* before = std::get_if<WorkspaceDropBefore>(&intent_)) {
        indicator_->setObjectName(
            WorkspaceLayoutKeys::dropBeforeIndicator(before->columnId, before->anchorPanelId));
    } else {
        indicator_->setObjectName(WorkspaceLayoutKeys::dropEndIndicator(columnIdOf(intent_)));
    }
    indicator_->hide();
    // A column-end slot fills what is left of its column; it is at least its own height.
    setSizePolicy(QSizePolicy::Preferred, isColumnEnd() ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    // Must exist before the first refresh, which animates through it.
    height_ = new WorkspaceHeightAnimator(
        idleHeight_,
        [this](double h) {
            const int px = static_cast<int>(std::floor(h));
            if (isColumnEnd()) {
                // Only the minimum is animated here, so the layout can still stretch the slot over
                // the rest of the column; a fixed height would prevent that.
                setMinimumHeight(px);
            } else {
                setFixedHeight(px);
            }
        },
        this);
    connect(drag_.get(), &NotifierBase::changed, this, [this] { refresh(); });
    // The slot may be built while a drag is already running, and would otherwise stay closed until
    // the next change.
    refresh();
}

WorkspaceDropSlot::~WorkspaceDropSlot() = default;

void WorkspaceDropSlot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The indicator is in no layout, so it has to follow each size step of the height animation.
    indicator_->setGeometry(rect());
}

bool WorkspaceDropSlot::isLive() const {
    const auto& s = drag_->state();
    // The last test closes the slot at the place the panel already occupies. An empty
    // originAfterIntent counts as different, so it closes no slot.
    return isDragEnabled_ && s.isActive() && s.originAfterIntent != intent_;
}

bool WorkspaceDropSlot::isHovered() const { return isLive() && drag_->state().hoveredIntent == intent_; }

double WorkspaceDropSlot::targetHeight() const { return height_->target(); }

void WorkspaceDropSlot::refresh() {
    const bool live = isLive();
    double target = idleHeight_;
    if (live) {
        if (isHovered()) {
            // A hovered slot opens to the height of the dragged panel, say 180 for a panel 180
            // high, or to 250 when that height is unknown.
            target = drag_->state().draggedPanelHeight.value_or(250.0);
        } else if (isColumnEnd()) {
            // A live end slot opens even when not hovered, wide enough to aim at in an empty
            // column and only slightly below existing panels.
            target = isColumnEmpty_ ? 200.0 : 28.0;
        }
    }
    height_->animateTo(target, animationMs_);
    indicator_->setVisible(live && isHovered());
    indicator_->setGeometry(rect());
    // The name is emptied when the slot closes, so it does not keep offering a move that is no
    // longer possible.
    setAccessibleName(live ? semanticLabel() : QString());
}

QString WorkspaceDropSlot::semanticLabel() const {
    const auto& s = drag_->state();
    if (!s.draggedPanelId) return {};
    const auto& registry = container_.read(workspacePanelRegistryProvider);
    const auto context = container_.read(workspacePanelContextProvider).state();
    const QString dragged = registry.definitionFor(*s.draggedPanelId).resolveTitle(context);
    if (const auto* before = std::get_if<WorkspaceDropBefore>(&intent_)) {
        return QStringLiteral("Move ") + dragged + QStringLiteral(" before ") +
               registry.definitionFor(before->anchorPanelId).resolveTitle(context);
    }
    return QStringLiteral("Move ") + dragged + QStringLiteral(" to the end of the ") +
           valueName(columnIdOf(intent_)) + QStringLiteral(" column");
}

// Stricter than isLive: the panel must be the one the notifier is dragging and be among those
// available when the slot was built.
bool WorkspaceDropSlot::canAcceptPanel(WorkspacePanelId panel) const {
    const auto& s = drag_->state();
    return isDragEnabled_ && s.draggedPanelId == panel && s.originAfterIntent != intent_ &&
           available_.contains(panel);
}

void WorkspaceDropSlot::panelMoved(WorkspacePanelId) { drag_->hover(intent_); }

void WorkspaceDropSlot::panelLeft(WorkspacePanelId) { drag_->leave(intent_); }

void WorkspaceDropSlot::panelDropped(WorkspacePanelId) {
    // The drop arrives from the drag session's event filter, and Qt does not support exceptions
    // passing through its event handling. Catching here also lets the session go on to its own
    // finish.
    try {
        drag_->commit(intent_);
    } catch (const std::exception& e) {
        devLogError(QStringLiteral("Workspace panel drop commit failed"), QStringLiteral("WorkspaceDropSlot"),
                    errorText(e));
    }
}

}  // namespace zv
