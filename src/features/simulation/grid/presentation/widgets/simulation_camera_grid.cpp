/*
 * Shows the simulation slots as a grid and covers them with an animated veil while the state is
 * busy. The slot views are created once, for the largest slot count; a layout change only moves
 * them in and out of the grid layout and shows or hides them. setState() is the way in for
 * changes: it passes slots and failures to the views, lays them out if the layout differs, and
 * sets the veil last so that it lies on top. The veil runs its own timer while it is shown.
 */
#include "features/simulation/grid/presentation/widgets/simulation_camera_grid.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "features/simulation/grid/presentation/widgets/simulation_slot_widget.h"

namespace zv {

namespace {

constexpr int kBusyBoxPadding = 24;
constexpr int kBusySpinnerSize = 36;
constexpr int kBusyTextGap = 12;

}  // namespace

SimulationBusyOverlay::SimulationBusyOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("simulationBusyOverlay"));
    // Keeps mouse events the veil does not handle from travelling on to the grid.
    setAttribute(Qt::WA_NoMousePropagation);
}

QString SimulationBusyOverlay::text() const { return QString::fromLatin1(kText); }

void SimulationBusyOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An opacity of 0.45 becomes an alpha of 115 (114.75 rounded).
    p.fillRect(rect(), QColor(0, 0, 0, qRound(0.45 * 255)));
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(15);
    const QFontMetrics fm(font);
    const int textWidth = fm.horizontalAdvance(text());
    // The box fits the wider of text and spinner plus 24 pixels on both sides. Its height adds up
    // to 96 plus the text's height: 36 spinner, 12 gap and 48 padding.
    const int boxWidth = std::max(textWidth, kBusySpinnerSize) + 2 * kBusyBoxPadding;
    const int boxHeight = kBusySpinnerSize + kBusyTextGap + fm.height() + 2 * kBusyBoxPadding;
    const QRectF box((width() - boxWidth) / 2.0, (height() - boxHeight) / 2.0, boxWidth, boxHeight);
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    p.fillPath(path, QColor(0, 0, 0, qRound(0.87 * 255)));
    const QRectF spinner(box.center().x() - kBusySpinnerSize / 2.0, box.top() + kBusyBoxPadding,
                         kBusySpinnerSize, kBusySpinnerSize);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise; the negative start makes the
    // arc turn clockwise as angle_ grows. The inset of 2 is half the pen's width and keeps the
    // stroke inside the spinner's square.
    p.drawArc(spinner.adjusted(2, 2, -2, -2), -angle_ * 16, 270 * 16);
    p.setFont(font);
    p.drawText(QRectF(box.left(), spinner.bottom() + kBusyTextGap, box.width(), fm.height()), Qt::AlignCenter,
               text());
}

// Accepting the mouse and wheel events ends them here, so the slots beneath do not get them.
void SimulationBusyOverlay::mousePressEvent(QMouseEvent* event) { event->accept(); }
void SimulationBusyOverlay::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void SimulationBusyOverlay::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void SimulationBusyOverlay::wheelEvent(QWheelEvent* event) { event->accept(); }

void SimulationBusyOverlay::timerEvent(QTimerEvent*) {
    // 12 degrees every 33 ms gives a full turn in 30 steps, about one second. The remainder keeps
    // the angle from 0 to 359.
    angle_ = (angle_ + 12) % 360;
    update();
}

void SimulationBusyOverlay::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A second show without a hide in between must not start another timer, whose id would
    // overwrite the first.
    if (!timer_) timer_ = startTimer(33);
}

void SimulationBusyOverlay::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (timer_) killTimer(timer_);
    // Zero means no timer is running, which lets the next showEvent() start one.
    timer_ = 0;
}

SimulationCameraGrid::SimulationCameraGrid(ProviderContainer& container, const SimulationGridActions& actions,
                                           const SimulationState& state, QWidget* parent)
    : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("simulationCameraGrid"));
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    grid_->setSpacing(kSpacing);
    const SimulationSlotList& pool = state_.slotList();
    for (int i = 0; i < SimulationState::maxSlotCount(); ++i) {
        // The pool may be shorter than the slot count or hold null entries; the view gets an empty
        // slot with its own index instead, never a null one.
        auto slot = i < pool.size() && pool[i] ? pool[i] : SimulationSlotEntity::empty(i);
        auto* view = new SimulationSlotWidget(container, slot, actions, this);
        view->hide();
        slots_ << view;
    }
    // Created after the slot views, so it starts above them in the stacking order.
    overlay_ = new SimulationBusyOverlay(this);
    overlay_->setVisible(state_.isBusy());
    applyLayout();
}

SimulationSlotWidget* SimulationCameraGrid::slotWidget(int slotIndex) const {
    if (slotIndex < 0 || slotIndex >= slots_.size()) return nullptr;
    return slots_[slotIndex];
}

// Updates hidden views too, so a slot is current when a later layout brings it in. A slot without
// an entry in the failures gets none, which removes a message shown earlier.
void SimulationCameraGrid::setState(const SimulationState& state) {
    state_ = state;
    const SimulationSlotList& pool = state_.slotList();
    for (int i = 0; i < slots_.size(); ++i) {
        slots_[i]->setSlot(i < pool.size() && pool[i] ? pool[i] : SimulationSlotEntity::empty(i));
        const auto failure = state_.slotFailures().constFind(i);
        slots_[i]->setFailure(failure != state_.slotFailures().cend()
                                  ? std::optional<SimulationSlotFailure>(*failure)
                                  : std::nullopt);
    }
    applyLayout();
    overlay_->setVisible(state_.isBusy());
    if (state_.isBusy()) overlay_->raise();
}

QList<QList<int>> SimulationCameraGrid::shownRows() const {
    const int rows = simulationLayoutRows(state_.layout());
    const int columns = simulationLayoutColumns(state_.layout());
    QList<QList<int>> shown;
    for (int r = 0; r < rows; ++r) {
        QList<int> row;
        // Numbers the slots row by row: with 2 rows of 4 columns, row 1 holds slots 4 to 7.
        for (int c = 0; c < columns; ++c) row << r * columns + c;
        shown << row;
    }
    return shown;
}

void SimulationCameraGrid::applyLayout() {
    // laidOut_ is empty at first, so the constructor's call goes through. Later calls with the
    // same layout leave the views alone, which avoids hiding and showing them at every state
    // change.
    if (laidOut_ == state_.layout()) return;
    laidOut_ = state_.layout();
    for (auto* view : slots_) {
        // Takes the view out of the layout without deleting it; it stays a child of the grid.
        grid_->removeWidget(view);
        view->hide();
    }
    // QGridLayout does not drop rows or columns once used. Going from four columns to two, the old
    // stretch would keep columns 2 and 3 taking space.
    for (int i = 0; i < grid_->rowCount(); ++i) grid_->setRowStretch(i, 0);
    for (int i = 0; i < grid_->columnCount(); ++i) grid_->setColumnStretch(i, 0);
    const auto rows = shownRows();
    for (int r = 0; r < rows.size(); ++r) {
        grid_->setRowStretch(r, 1);
        for (int c = 0; c < rows[r].size(); ++c) {
            grid_->setColumnStretch(c, 1);
            // Relies on the layout having no more cells than there are slot views.
            auto* view = slots_[rows[r][c]];
            grid_->addWidget(view, r, c);
            view->show();
        }
    }
}

void SimulationCameraGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The veil is not part of the grid layout, so it has to be fitted by hand.
    overlay_->setGeometry(rect());
    overlay_->raise();
}

}  // namespace zv
