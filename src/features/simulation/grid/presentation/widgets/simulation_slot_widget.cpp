/*
 * Shows one simulation slot: a camera button when it is empty, otherwise the preview with an info
 * toggle, camera details and edit and clear buttons. A slot state is turned into a view model;
 * setSlot() updates the existing parts in place and rebuilds only when the slot changes between
 * empty and connected. Presses go out through the given actions with the slot index, and the
 * result comes back as a new slot state. The toggle, the buttons and the failure message float
 * over the rest, so placeActions() and placeFailure() must run after each change of size.
 */
#include "features/simulation/grid/presentation/widgets/simulation_slot_widget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "features/simulation/grid/domain/entities/simulation_slot_entity.h"
#include "features/simulation/grid/presentation/widgets/camera_info_section.h"
#include "features/simulation/grid/presentation/widgets/preview_section.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"

namespace zv {

namespace {

constexpr int kSlotActionSize = 35;
constexpr int kEmptySlotIconSize = 120;
constexpr int kFailureMargin = 8;
// Dark enough to keep a white icon visible over a white or yellow picture.
const QColor kIconBackdrop(0, 0, 0, 150);

// An action may be left unset; the press then does nothing.
void call(const std::function<void(int)>& action, int slotIndex) {
    if (action) action(slotIndex);
}

// The empty slot's body: the theme's darkest colour under the camera button.
class SimulationEmptySlotBody : public QWidget {
public:
    SimulationEmptySlotBody(int slotIndex, std::function<void()> onPressed, QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("simulationEmptySlot_%1").arg(slotIndex));
        auto* layout = new QVBoxLayout(this);
        // Without margins the button, and so the area that takes presses, reaches the slot's
        // edges.
        layout->setContentsMargins(0, 0, 0, 0);
        ButtonSvgActionOptions options;
        options.iconSize = kEmptySlotIconSize;
        options.isBackgroundTransparent = true;
        auto* button =
            ButtonFactory::createSvgActionButton(std::move(onPressed), QStringLiteral("camera"), options);
        button->setObjectName(QStringLiteral("simulationEmptySlotButton_%1").arg(slotIndex));
        // The whole slot takes the press, the icon stays at its size in the middle.
        button->setMinimumSize(0, 0);
        button->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // The button's own size hint is ignored so that it fills the slot at any size.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        layout->addWidget(button);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), ThemeProvider::of(this)->currentTheme().primaryColor);
    }
};

// The edit and clear buttons on a dark rounded backdrop.
class SimulationSlotActionsBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(path, kIconBackdrop);
    }
};

}  // namespace

void SimulationInfoToggle::paintEvent(QPaintEvent*) {
    if (!button_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect b = button_->geometry();
    // The button may sit inside the tooltip's widget, where its geometry is relative to that
    // parent. Its local centre is therefore mapped to this widget, which keeps the backdrop circle
    // behind the icon.
    const QPoint centre = button_->mapTo(this, b.center() - b.topLeft());
    p.setPen(Qt::NoPen);
    p.setBrush(kIconBackdrop);
    p.drawEllipse(QPointF(centre), kHeight / 2.0, kHeight / 2.0);
}

// The callback only reports the press. The icon and the tooltip change when setInfoHidden() is
// called with the new state.
SimulationInfoToggle::SimulationInfoToggle(int slotIndex, bool isInfoHidden, std::function<void()> onPressed,
                                           QWidget* parent)
    : QWidget(parent), hidden_(isInfoHidden) {
    setFixedHeight(kHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ActionButtonParams params;
    // The icon stands for what a press will do: expand_less while the info is hidden, expand_more
    // while it is shown. setInfoHidden() must keep to the same choice.
    params.svgName = hidden_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more");
    params.onPressed = std::move(onPressed);
    params.iconSize = kHeight;
    params.isBackgroundTransparent = true;
    params.useIconColorStates = true;
    params.isCircular = true;
    button_ = new ActionButton(std::move(params));
    button_->setObjectName(QStringLiteral("simulationSlotInfoToggle_%1").arg(slotIndex));
    CustomHoverTooltipParams tip;
    tip.message = tooltipText();
    tip.child = button_;
    tip.placement = CustomHoverTooltipPlacement::belowCenter;
    tip.tooltipOffset = QPointF(0, 4);
    tooltip_ = new CustomHoverTooltip(std::move(tip), this);
    // Equal stretches on both sides keep the button in the middle of the strip, whatever its
    // width.
    layout->addStretch(1);
    layout->addWidget(tooltip_);
    layout->addStretch(1);
}

void SimulationInfoToggle::setInfoHidden(bool isInfoHidden) {
    if (isInfoHidden == hidden_) return;
    hidden_ = isInfoHidden;
    // Starts from a copy of the button's current parameters, so the callback, size and colours
    // stay and only the icon is replaced.
    ActionButtonParams params = button_->params();
    params.svgName = hidden_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more");
    button_->setParams(std::move(params));
    tooltip_->setMessage(tooltipText());
}

QString SimulationInfoToggle::tooltipText() const {
    return hidden_ ? QStringLiteral("Show Info") : QStringLiteral("Hide Info");
}

SimulationSlotWidget::SimulationSlotWidget(ProviderContainer& container,
                                           std::shared_ptr<const SimulationSlotEntity> slot,
                                           SimulationGridActions actions, QWidget* parent)
    : QWidget(parent), container_(container), slot_(std::move(slot)), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("simulationSlot_%1").arg(slot_->slotIndex()));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto* layout = new QVBoxLayout(this);
    // Leaves one pixel free on each side, where paintEvent() draws the border.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    // Must come before rebuild(), which reads from the view model whether the slot is empty.
    viewModel_ = SimulationSlotViewModel::fromSlot(*slot_);
    rebuild();
    bindTheme(this, [this](const ThemeColors&) {
        // An empty slot has no info section. The section is handed its colours, so it needs the
        // new ones; the slot's own background is read from the theme at paint time.
        if (info_) info_->setInputs(viewModel_.cameraInfo, colors(), viewModel_.isInfoHidden);
        update();
    });
}

const ThemeColors& SimulationSlotWidget::colors() const { return ThemeProvider::of(this)->currentTheme(); }

// Brings the views up to a new slot state, which must not be null. If the content is equal, only
// the pointer is exchanged and nothing is redrawn.
void SimulationSlotWidget::setSlot(std::shared_ptr<const SimulationSlotEntity> slot) {
    if (slot_ && slot && *slot_ == *slot) {
        slot_ = std::move(slot);
        return;
    }
    // Read before the view model is replaced, as it is compared with the new value below.
    const bool wasEmpty = viewModel_.isEmpty;
    slot_ = std::move(slot);
    viewModel_ = SimulationSlotViewModel::fromSlot(*slot_);
    // Empty and connected slots have different widgets, so this change needs a rebuild. In all
    // other cases the preview is kept, and with it a running stream.
    if (wasEmpty != viewModel_.isEmpty) {
        rebuild();
        return;
    }
    if (viewModel_.isEmpty) return;
    preview_->setSlot(slot_, viewModel_.isStreaming);
    info_->setInputs(viewModel_.cameraInfo, colors(), viewModel_.isInfoHidden);
    toggle_->setInfoHidden(viewModel_.isInfoHidden);
}

// Deletes the old body and button bar and builds those that fit the view model. The failure label
// is a child of the slot itself, so it survives and is placed again at the end.
void SimulationSlotWidget::rebuild() {
    if (body_) delete body_.data();
    // The bar is a child of the slot and not of the body, so deleting the body does not remove it.
    if (slotActions_) delete slotActions_.data();
    // These three lived inside the deleted body. They stay null for an empty slot, and the placing
    // methods test for that.
    preview_ = nullptr;
    info_ = nullptr;
    toggle_ = nullptr;
    if (viewModel_.isEmpty) {
        buildEmptyBody();
    } else {
        buildConnectedBody();
    }
    layout()->addWidget(body_);
    // When the slot is already visible, a new child has to be shown explicitly.
    body_->show();
    placeActions();
    placeFailure();
}

void SimulationSlotWidget::buildEmptyBody() {
    const int index = viewModel_.slotIndex;
    // The index is captured by value, while the action is looked up in actions_ at the time of the
    // press.
    body_ = new SimulationEmptySlotBody(
        index, [this, index] { call(actions_.openAddDialog, index); }, this);
}

// Builds a column with the picture area above the camera info, and a separate bar with the edit
// and clear buttons. The bar and the toggle get their position later, from placeActions().
void SimulationSlotWidget::buildConnectedBody() {
    const int index = viewModel_.slotIndex;
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("simulationConnectedSlot_%1").arg(index));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The picture fills the area; the toggle lies over its bottom edge.
    auto* area = new QWidget(body);
    area->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto* stack = new QVBoxLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    preview_ = new PreviewSection(container_, slot_, viewModel_.isStreaming, area);
    stack->addWidget(preview_);
    // A child of the area but not in its layout, so it can lie over the picture without taking
    // height from it.
    toggle_ = new SimulationInfoToggle(
        index, viewModel_.isInfoHidden, [this, index] { call(actions_.toggleSlotInfoVisibility, index); },
        area);
    toggle_->raise();
    // The area also changes its height when the info section grows or shrinks while the slot keeps
    // its size. resizeEvent() would not notice that, so eventFilter() listens here.
    area->installEventFilter(this);
    // With stretch 1 against 0 the picture takes all the height that the info section leaves.
    column->addWidget(area, 1);

    info_ = new CameraInfoSection(container_, index, viewModel_.cameraInfo, colors(), viewModel_.isInfoHidden,
                                  body);
    column->addWidget(info_, 0);
    body_ = body;

    // The slot is its parent, so the bar can float above the whole body.
    auto* actions = new SimulationSlotActionsBar(this);
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    ButtonSvgActionOptions options;
    options.iconSize = kSlotActionSize;
    options.isBackgroundTransparent = true;
    options.useIconColorStates = true;
    auto* edit = ButtonFactory::createSvgActionButton([this, index] { call(actions_.openEditDialog, index); },
                                                      QStringLiteral("edit_profile"), options);
    edit->setObjectName(QStringLiteral("simulationSlotEditButton_%1").arg(index));
    auto* clear = ButtonFactory::createSvgActionButton([this, index] { call(actions_.clearSlot, index); },
                                                       QStringLiteral("close"), options);
    clear->setObjectName(QStringLiteral("simulationSlotClearButton_%1").arg(index));
    row->addWidget(edit);
    row->addWidget(clear);
    actions->adjustSize();
    slotActions_ = actions;
}

// Puts the toggle along the bottom of the picture area and the button bar in the top right corner.
// For an empty slot both are absent and nothing happens.
void SimulationSlotWidget::placeActions() {
    if (toggle_ && preview_) {
        QWidget* area = preview_->parentWidget();
        toggle_->setGeometry(0, area->height() - SimulationInfoToggle::kHeight, area->width(),
                             SimulationInfoToggle::kHeight);
    }
    if (!slotActions_) return;
    const QSize s = slotActions_->sizeHint();
    // Keeps the one-pixel border free: in a slot 300 wide, a bar 70 wide starts at x 229 and ends
    // before the last pixel.
    slotActions_->setGeometry(width() - 1 - s.width(), 1, s.width(), s.height());
    slotActions_->show();
    slotActions_->raise();
}

// Shows, changes or hides the failure message. An equal value returns early, which spares the
// layout work when the grid passes the same failure again with every state.
void SimulationSlotWidget::setFailure(const std::optional<SimulationSlotFailure>& failure) {
    if (failure == failureShown_) return;
    failureShown_ = failure;
    if (!failure) {
        if (failure_) failure_->hide();
        return;
    }
    // Created at the first failure and then reused; without a failure it is only hidden.
    if (!failure_) {
        failure_ = new QLabel(this);
        failure_->setObjectName(QStringLiteral("simulationSlotFailure_%1").arg(slot_->slotIndex()));
        failure_->setWordWrap(true);
        failure_->setTextFormat(Qt::RichText);
        // The slot's buttons under it stay usable.
        failure_->setAttribute(Qt::WA_TransparentForMouseEvents);
        failure_->setStyleSheet(QStringLiteral(
            "QLabel { background: #F2DBDB; color: #B32922; border: 1px solid #B32922; border-radius: 4px;"
            " padding: 4px 6px; font-size: 12px; }"));
    }
    // Slots are counted from 1 for the user, so index 0 reads "Slot 1". The label shows rich text,
    // so both texts are escaped to keep characters such as < from being read as markup. They are
    // filled in by one arg() call, so a "%3" inside the first is not replaced by the second.
    failure_->setText(QStringLiteral("<b>Slot %1 %2</b><br>%3")
                          .arg(slot_->slotIndex() + 1)
                          .arg(failure->what.toHtmlEscaped(), failure->why.toHtmlEscaped()));
    failure_->setToolTip(failureText());
    failure_->show();
    placeFailure();
}

// Plain text form of the message, used as the tooltip, where the full wording can be read even if
// the label is cut. Empty when there is no failure.
QString SimulationSlotWidget::failureText() const {
    if (!failureShown_) return {};
    return QStringLiteral("Slot %1 %2: %3")
        .arg(slot_->slotIndex() + 1)
        .arg(failureShown_->what, failureShown_->why);
}

void SimulationSlotWidget::placeFailure() {
    if (!failure_ || !failureShown_) return;
    // Below the slot's buttons, over the picture (or the empty slot's camera button).
    const int top = kFailureMargin + kSlotActionSize;
    // A slot 300 wide gives a label of 284. The lower limit of 0 covers slots narrower than the
    // two margins.
    const int w = std::max(0, width() - 2 * kFailureMargin);
    QWidget* area = preview_ ? preview_->parentWidget() : nullptr;
    // Above the info toggle's strip, which stays visible.
    const int bottom = area ? area->mapTo(this, QPoint(0, area->height() - SimulationInfoToggle::kHeight)).y()
                            : height() - kFailureMargin;
    // The wrapped text's height is cut to the room left. With the top at 43 and the bottom at 200
    // it gets at most 157 pixels, and none if the bottom lies above the top.
    const int h = std::min(failure_->heightForWidth(w), std::max(0, bottom - top));
    failure_->setGeometry(kFailureMargin, top, w, h);
    failure_->raise();
    // Raising the label would otherwise leave it above the edit and clear buttons.
    if (slotActions_) slotActions_->raise();
}

void SimulationSlotWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeActions();
    placeFailure();
}

bool SimulationSlotWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && preview_ && watched == preview_->parentWidget()) {
        // The toggle is moved first, then the message, whose lower limit is worked out from the
        // same area height.
        placeActions();
        placeFailure();
    }
    // The event is not consumed, so the area still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void SimulationSlotWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The theme's base colour (its second), as the layout buttons' boxes.
    p.fillRect(rect(), withOpacity(colors().secondaryColor, 0.7));
    p.setPen(QPen(withOpacity(Qt::white, 0.8), 1));
    // Half a pixel inwards puts the centre of the 1-pixel pen in the middle of the outermost
    // pixels, so the line stays sharp and inside the widget.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace zv
