/*
 * Draws one panel: a header, a body that slides open and shut, and two overlay halves that take
 * drops from other panels. Header and body are filled from the registry's definition for the
 * current context, and the body is rebuilt when the variant changes. setPlacement brings in the
 * collapse state and the drop intents, while changes of the shared drag notifier go through
 * applyDragState. A press on the title bar followed by enough movement starts a drag session,
 * during which this panel takes no room in its column.
 */
#include "features/workspace_layout/presentation/widgets/workspace_panel.h"

#include <cmath>

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/workspace_layout/presentation/providers/workspace_layout_providers.h"
#include "features/workspace_layout/presentation/widgets/workspace_drag_session.h"
#include "features/workspace_layout/presentation/widgets/workspace_drop_target.h"
#include "features/workspace_layout/presentation/widgets/workspace_height_animator.h"
#include "features/workspace_layout/presentation/widgets/workspace_layout_keys.h"
#include "features/workspace_layout/presentation/widgets/workspace_panel_header.h"
#include "presentation/theme/theme.h"
#include "presentation/theme/theme_provider.h"

namespace zv {

// The clipped, top-aligned body whose height is a fraction of its content's natural height. A
// content that asks to grow vertically (an expanding size policy) is given the room its column has
// to spare while the panel is open.
class WorkspacePanelBody : public QWidget {
public:
    explicit WorkspacePanelBody(QWidget* parent) : QWidget(parent) {
        setAutoFillBackground(true);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // Takes ownership: the previous content is deleted at once, so no pointer to it may be kept.
    // Null leaves an empty body of height 0. The event filter lets the body follow later changes
    // in the content's size.
    void setContent(QWidget* content) {
        delete content_;
        content_ = content;
        if (content_) {
            content_->setParent(this);
            content_->installEventFilter(this);
            content_->show();
        }
        refresh();
    }
    QWidget* content() const { return content_; }

    void setFraction(double f) {
        fraction_ = f;
        refresh();
    }
    double fraction() const { return fraction_; }

    bool contentGrows() const {
        // Tests the expand bit, so MinimumExpanding counts as well as Expanding.
        return content_ && (content_->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag);
    }

    // The height the content wants at the body's width; while that width is 0, the content's own
    // hint stands in. A minimum height wins over a smaller hint: a hint of 120 with a minimum of
    // 200 gives 200.
    int naturalHeight() const {
        if (!content_) return 0;
        const int w = width() > 0 ? width() : content_->sizeHint().width();
        if (content_->hasHeightForWidth())
            return std::max(content_->heightForWidth(w), content_->minimumHeight());
        return std::max(content_->sizeHint().height(), content_->minimumHeight());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The content is not laid out by a layout of the body, so its requests are picked up here.
        // The event still goes on to the content.
        if (watched == content_ && event->type() == QEvent::LayoutRequest) refresh();
        return QWidget::eventFilter(watched, event);
    }
    // A new width can change the height of content that wraps, so the height is worked out again.
    void resizeEvent(QResizeEvent*) override { refresh(); }

private:
    // Setting a height can lead back here through resizeEvent. Policies and height limits are
    // therefore touched only when they differ, which lets the calls settle.
    void refresh() {
        const int natural = naturalHeight();
        if (contentGrows() && fraction_ >= 1.0) {
            if (sizePolicy().verticalPolicy() != QSizePolicy::Expanding)
                setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
            if (minimumHeight() != natural) setMinimumHeight(natural);
            if (maximumHeight() != QWIDGETSIZE_MAX) setMaximumHeight(QWIDGETSIZE_MAX);
            // With a natural height of 300 and 500 px given, the content fills all 500. The
            // minimum set above keeps the column from squeezing it below 300.
            content_->setGeometry(0, 0, width(), std::max(height(), natural));
            setVisible(true);
            return;
        }
        if (sizePolicy().verticalPolicy() != QSizePolicy::Fixed)
            setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The content keeps its full natural height while the body is shorter, so a slide clips it
        // from below and does not lay it out anew at each step.
        if (content_) content_->setGeometry(0, 0, width(), natural);
        // Half open over 301 px gives 150.5, which rounds to 151.
        const int h = static_cast<int>(std::lround(fraction_ * natural));
        // The limits are compared as well as the height: the growing branch leaves the maximum
        // open even when the height already matches.
        if (h != height() || minimumHeight() != h || maximumHeight() != h) setFixedHeight(h);
        // Shut, it takes no pointer input and leaves the accessibility tree.
        setVisible(fraction_ > 0.0);
    }

    QWidget* content_ = nullptr;
    double fraction_ = 1.0;
};

// One half over a panel during a drag: the upper half stands for dropping above the panel, the
// lower half for dropping below it.
class WorkspacePanelDropActivationHalf : public QWidget, public WorkspaceDropTarget {
public:
    WorkspacePanelDropActivationHalf(std::shared_ptr<WorkspaceDragNotifier> drag, const QString& key,
                                     QWidget* parent)
        : QWidget(parent), drag_(std::move(drag)) {
        setObjectName(key);
        setAccessibleName(QString());
        hide();
    }
    // A start value only; WorkspacePanel::setPlacement gives each half its real intent and set of
    // panels.
    WorkspaceDropIntent intent{WorkspaceDropAtColumnEnd{WorkspaceColumnId::primary}};
    WorkspacePanelIdSet available;

    // Takes only the panel the notifier reports as dragged, and only if it is in the available
    // set. The intent stored as originAfterIntent is refused. In a column with a above b, "after
    // a" and the upper half of b are the same intent, and dropping a there would leave the order
    // as it was.
    bool canAcceptPanel(WorkspacePanelId panel) const override {
        const auto& s = drag_->state();
        return s.draggedPanelId == panel && s.originAfterIntent != intent && available.contains(panel);
    }
    void panelMoved(WorkspacePanelId) override { drag_->hover(intent); }
    void panelLeft(WorkspacePanelId) override { drag_->leave(intent); }
    void panelDropped(WorkspacePanelId) override {
        // A failed commit is logged and stops here, so it does not unwind into the code that
        // delivers the drop.
        try {
            drag_->commit(intent);
        } catch (const std::exception& e) {
            devLogError(QStringLiteral("Workspace panel drop activation commit failed"),
                        QStringLiteral("WorkspacePanelDropActivation"), errorText(e));
        }
    }

private:
    std::shared_ptr<WorkspaceDragNotifier> drag_;  // shared: the drag state lives while a widget holds it
};

namespace {

// The card that follows the pointer: a column wide, a title bar over an empty body.
QWidget* makeDragFeedback(WorkspacePanelId panelId, const QString& title, const ThemeColors& colors) {
    // Has no parent yet; beginDrag passes it to the drag session.
    auto* card = new QWidget;
    card->setObjectName(WorkspaceLayoutKeys::dragFeedback(panelId));
    // 155 is the 55 px bar plus the 100 px body, and 490 equals kWorkspaceColumnContentWidth. A
    // change to one of these needs the others changed too.
    card->setFixedSize(490, 155);
    card->setAutoFillBackground(true);
    QPalette palette = card->palette();
    palette.setColor(QPalette::Window, colors.primaryColor);
    card->setPalette(palette);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QLabel(title, card);
    bar->setTextFormat(Qt::PlainText);
    bar->setFixedHeight(55);
    bar->setFont(AppTheme::headerStyle.font());
    bar->setStyleSheet(AppTheme::headerStyle.styleSheet() +
                       QStringLiteral(" background: %1; padding-left: 16px;")
                           .arg(colors.titleBarColor().name(QColor::HexArgb)));
    auto* body = new QWidget(card);
    body->setFixedHeight(100);
    body->setAttribute(Qt::WA_StyledBackground);
    body->setStyleSheet(
        QStringLiteral("background: %1;").arg(colors.contentSectionColor().name(QColor::HexArgb)));
    layout->addWidget(bar);
    layout->addWidget(body);
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 140));
    card->setGraphicsEffect(shadow);
    return card;
}

}  // namespace

WorkspacePanel::WorkspacePanel(ProviderContainer& container, WorkspaceSurfaceId surface,
                               WorkspacePanelId panelId, WorkspacePanelPlacement placement, QWidget* parent)
    : QWidget(parent),
      container_(container),
      surface_(surface),
      panelId_(panelId),
      placement_(std::move(placement)),
      registry_(container.read(workspacePanelRegistryProvider)),
      context_(container.read(workspacePanelContextProvider)),
      drag_(watchWorkspaceDrag(container, surface)),
      animationMs_(static_cast<int>(container.read(workspaceAnimationDurationProvider).count())) {
    setObjectName(WorkspaceLayoutKeys::panel(panelId));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    frame_ = new QWidget(this);
    auto* column = new QVBoxLayout(frame_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    outer->addWidget(frame_);

    // The info and action widgets are null for now; rebuildForContext supplies them.
    header_ = new WorkspacePanelHeader(panelId, nullptr, nullptr, frame_);
    column->addWidget(header_);
    body_ = new WorkspacePanelBody(frame_);
    body_->setObjectName(WorkspaceLayoutKeys::panelContent(panelId));
    column->addWidget(body_);

    // Nothing folds here. The click changes the layout state, and the panel slides only when
    // setPlacement brings a different isCollapsed.
    connect(header_, &WorkspacePanelHeader::collapseToggled, this,
            [this] { container_.read(workspaceLayoutStateProvider, surface_).toggleCollapsed(panelId_); });
    header_->titleBar()->installEventFilter(this);

    // The animator calls this function from its own constructor, so body_ has to exist before this
    // point.
    collapse_ = new WorkspaceHeightAnimator(
        placement_.isCollapsed ? 0.0 : 1.0,
        [this](double f) {
            body_->setFraction(f);
            followContentGrowth();
        },
        this);

    // Both halves are children of the panel itself, outside its layout and outside frame_.
    // resizeEvent places them.
    upperHalf_ = new WorkspacePanelDropActivationHalf(
        drag_, WorkspaceLayoutKeys::panelDropBeforeActivation(panelId), this);
    lowerHalf_ = new WorkspacePanelDropActivationHalf(
        drag_, WorkspaceLayoutKeys::panelDropAfterActivation(panelId), this);

    connect(&context_, &NotifierBase::changed, this, [this] { rebuildForContext(); });
    connect(drag_.get(), &NotifierBase::changed, this, [this] { applyDragState(); });

    bindTheme(this, [this](const ThemeColors& colors) {
        header_->setColors(colors);
        // A palette rather than a style sheet, so the feature's own widgets inside keep their look.
        QPalette palette = body_->palette();
        palette.setColor(QPalette::Window, colors.contentSectionColor());
        body_->setPalette(palette);
    });

    // Fills the header and body first, then copies the intents into the halves. setPlacement
    // compares placement_ with itself here and so sees no change of collapse state;
    // applyCollapsed(false) is what sets the header's initial state, without a slide.
    rebuildForContext();
    setPlacement(placement_);
    applyCollapsed(false);
    applyDragState();
}

WorkspacePanel::~WorkspacePanel() = default;

QString WorkspacePanel::title() const {
    return registry_.definitionFor(panelId_).resolveTitle(context_.state());
}

void WorkspacePanel::rebuildForContext() {
    const auto& definition = registry_.definitionFor(panelId_);
    const auto& context = context_.state();
    header_->setTitle(definition.resolveTitle(context));
    // Built afresh only when what they are built from changed: a rebuild loses what the user typed
    // or scrolled.
    const int variant = definition.variantFor(context);
    // Empty before the first call, which forces the first build. Afterwards a context change with
    // the same variant updates the title and the accessible texts but leaves the widgets alone.
    if (!builtVariant_ || *builtVariant_ != variant) {
        builtVariant_ = variant;
        header_->setExtras(
            definition.headerInfoBuilder ? definition.headerInfoBuilder(container_, context) : nullptr,
            definition.headerActionsBuilder ? definition.headerActionsBuilder(container_, context) : nullptr);
        body_->setContent(definition.builder ? definition.builder(container_, context) : nullptr);
        // The new content may differ from the old one in whether it grows, so the panel's own
        // policy is checked again.
        followContentGrowth();
    }
    updateSemantics();
}

void WorkspacePanel::followContentGrowth() {
    // An open panel whose content grows takes the room its column has to spare; shut or sliding,
    // it keeps to its own height.
    const bool grows = body_->contentGrows() && body_->fraction() >= 1.0;
    const auto policy = grows ? QSizePolicy::Expanding : QSizePolicy::Maximum;
    if (sizePolicy().verticalPolicy() != policy) setSizePolicy(QSizePolicy::Preferred, policy);
}

void WorkspacePanel::setPlacement(const WorkspacePanelPlacement& placement) {
    // Compared before placement_ is overwritten. Only a real change slides the body; a rebuild
    // that merely moves the panel does not.
    const bool collapseChanged = placement.isCollapsed != placement_.isCollapsed;
    placement_ = placement;
    upperHalf_->intent = WorkspaceDropIntent(placement_.beforeIntent);
    lowerHalf_->intent = placement_.afterIntent;
    upperHalf_->available = placement_.availablePanelIds;
    lowerHalf_->available = placement_.availablePanelIds;
    header_->titleBar()->setCursor(placement_.isDragEnabled ? Qt::OpenHandCursor : Qt::ArrowCursor);
    if (collapseChanged) applyCollapsed(true);
    applyDragState();
    updateSemantics();
}

void WorkspacePanel::applyCollapsed(bool animate) {
    header_->setCollapsed(placement_.isCollapsed);
    // A duration of 0 makes the animator jump. A toggle during a slide turns it round from the
    // fraction held at that moment.
    collapse_->animateTo(placement_.isCollapsed ? 0.0 : 1.0, animate ? animationMs_ : 0);
    updateSemantics();
}

// Runs on each change of the drag state and after each new placement, because both the dragged
// panel and the enabled flag decide what is shown.
void WorkspacePanel::applyDragState() {
    const auto& s = drag_->state();
    const bool beingDragged = s.draggedPanelId == panelId_;
    frame_->setVisible(!beingDragged);
    // The dragged panel hides its frame and is held to 0 px, so its room in the column closes
    // while the widget stays in the list. Lifting the limit brings it back when the drag ends.
    setMaximumHeight(beingDragged ? 0 : QWIDGETSIZE_MAX);
    const bool overlays = !beingDragged && placement_.isDragEnabled && s.isActive();
    for (auto* half : {upperHalf_, lowerHalf_}) {
        half->setVisible(overlays);
        // Raised above the frame, so that the half and not the panel's content lies under the
        // pointer.
        if (overlays) half->raise();
    }
}

// Repeats the panel's state for accessibility tools, so it has to run after a change of title,
// collapse state or drag setting.
void WorkspacePanel::updateSemantics() {
    setAccessibleName(header_ ? title() : QString());
    setProperty("semanticsValue",
                placement_.isCollapsed ? QStringLiteral("Collapsed") : QStringLiteral("Expanded"));
    setAccessibleDescription(placement_.isDragEnabled
                                 ? QStringLiteral("Hold and drag to reorder this panel")
                                 : QStringLiteral("Dragging is disabled when the window is too small"));
}

void WorkspacePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The lower half takes the odd pixel: 301 px splits into 150 and 151, leaving no uncovered row
    // between them.
    const int half = height() / 2;
    upperHalf_->setGeometry(0, 0, width(), half);
    lowerHalf_->setGeometry(0, half, width(), height() - half);
}

// Turns title bar mouse events into a drag. A press is remembered, a move past the threshold
// starts the session, and a release before that only resets the cursor. Other events go on to the
// title bar.
bool WorkspacePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != header_->titleBar()) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton && placement_.isDragEnabled) {
                pressed_ = true;
                // Kept in global coordinates for the distance test. The position inside the panel
                // is taken now as well, because the session is given the point of the press and
                // not the point where the drag began.
                pressGlobal_ = me->globalPosition().toPoint();
                pressInPanel_ = mapFromGlobal(pressGlobal_);
                if (!WorkspaceDragSession::active()) header_->titleBar()->setCursor(Qt::ClosedHandCursor);
                return true;
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(event);
            const QPoint global = me->globalPosition().toPoint();
            // The distance adds both axes: 6 px across and 4 px down count as 10, which meets a
            // threshold of 10. A second drag cannot start while a session is active.
            if (pressed_ && placement_.isDragEnabled && !WorkspaceDragSession::active() &&
                (global - pressGlobal_).manhattanLength() >= QApplication::startDragDistance()) {
                // Cleared first, so further moves do not begin another drag and the release is not
                // taken for the end of a plain press.
                pressed_ = false;
                beginDrag(global, pressInPanel_);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            if (pressed_) {
                pressed_ = false;
                header_->titleBar()->setCursor(placement_.isDragEnabled ? Qt::OpenHandCursor
                                                                        : Qt::ArrowCursor);
                return true;
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void WorkspacePanel::beginDrag(QPoint globalPos, QPoint pressPosInPanel) {
    header_->titleBar()->setCursor(Qt::OpenHandCursor);
    // Read before startDrag, because the panel is held to 0 px once the drag state names it. A
    // panel without a height reports 250 instead.
    const double h = height() > 0 ? height() : 250.0;
    auto* feedback = makeDragFeedback(panelId_, title(), ThemeProvider::of(this)->currentTheme());
    QWidget* top = window();
    drag_->startDrag(panelId_, placement_.afterIntent, placement_.beforeIntent, h);
    // The pointer is not kept; the panel later learns whether a session is running from
    // WorkspaceDragSession::active().
    new WorkspaceDragSession(drag_, panelId_, top, feedback, pressPosInPanel, globalPos);
}

}  // namespace zv
