/*
 * Builds the bar under the simulation grid from three separate widgets: the layout buttons, the
 * pair of stream buttons and a logo. Button presses go straight to the callbacks given at
 * construction; the highlighted layout changes only when the owner calls setSelected(). The bar
 * has no Qt layout of its own, so it works out its children's positions again when it is resized
 * or when a child asks for a new layout.
 */
#include "features/simulation/grid/presentation/widgets/simulation_bottom_controls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

#include "features/simulation/grid/presentation/utils/simulation_bottom_controls_layout.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/shared/button_factory.h"

namespace zv {

namespace {

constexpr int kStreamButtonGap = 12;
constexpr int kStreamFrame = 2;

// A box painted behind one layout button.
class SimulationLayoutButtonBox : public QWidget {
public:
    // The colour is asked for at each paint and not stored, so after a change of theme or
    // selection an update() is enough.
    SimulationLayoutButtonBox(std::function<QColor()> color, QWidget* parent)
        : QWidget(parent), color_(std::move(color)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), color_());
    }

private:
    std::function<QColor()> color_;
};

// A square white frame around a child.
class SimulationWhiteFrame : public QWidget {
public:
    SimulationWhiteFrame(QWidget* child, QWidget* parent) : QWidget(parent) {
        auto* layout = new QHBoxLayout(this);
        // Margins as wide as the frame keep the child from covering it.
        layout->setContentsMargins(kStreamFrame, kStreamFrame, kStreamFrame, kStreamFrame);
        layout->addWidget(child);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(Qt::white, kStreamFrame));
        // A pen 2 pixels wide is centred on its line. Moving the line in by 1 makes the left edge
        // cover x 0 to 2, so none of the stroke is cut off at the widget's border.
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

}  // namespace

// Pressing a button does not change the selection here; it only tells the owner, who answers with
// setSelected(). The callback may be empty, and each button holds its own copy, so the caller's
// need not outlive the constructor.
SimulationLayoutControls::SimulationLayoutControls(SimulationLayoutType selected,
                                                   const std::function<void(SimulationLayoutType)>& onPressed,
                                                   QWidget* parent)
    : QWidget(parent), selected_(selected) {
    setObjectName(QStringLiteral("simulationLayoutControls"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kLeftInset, 0, 0, 0);
    row->setSpacing(kSpacing);
    for (const SimulationLayoutType layout : kSimulationLayoutTypes) {
        auto* box = new SimulationLayoutButtonBox([this, layout] { return boxColor(layout); }, this);
        auto* boxLayout = new QHBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        ButtonSvgActionOptions options;
        options.iconSize = kIconSize;
        options.isBackgroundTransparent = true;
        auto* button = ButtonFactory::createSvgActionButton(
            [onPressed, layout] {
                if (onPressed) onPressed(layout);
            },
            simulationLayoutIcon(layout), options);
        button->setObjectName(QStringLiteral("simulationLayoutButton_") + simulationLayoutTypeName(layout));
        boxLayout->addWidget(button);
        row->addWidget(box);
        // Boxes and buttons are appended in the order of kSimulationLayoutTypes. button() depends
        // on this, as it uses the enum value as the list index.
        boxes_ << box;
        buttons_ << button;
    }
    // The boxes read the theme while painting, so a theme change only has to repaint them.
    bindTheme(this, [this](const ThemeColors&) {
        for (auto* box : boxes_) box->update();
    });
}

void SimulationLayoutControls::setSelected(SimulationLayoutType layout) {
    if (layout == selected_) return;
    selected_ = layout;
    // Repaints all boxes, since both the one losing the accent and the one gaining it change.
    for (auto* box : boxes_) box->update();
}

ActionButton* SimulationLayoutControls::button(SimulationLayoutType layout) const {
    // value() gives null for an index outside the list, where operator[] would not be allowed.
    return buttons_.value(static_cast<int>(layout));
}

QColor SimulationLayoutControls::boxColor(SimulationLayoutType layout) const {
    const ThemeColors& theme = ThemeProvider::of(this)->currentTheme();
    return layout == selected_ ? theme.accentColor : theme.secondaryColor;
}

SimulationStreamButtons::SimulationStreamButtons(std::function<void()> onStreamAll,
                                                 std::function<void()> onStopAll, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kStreamButtonGap);
    streamAll_ =
        ButtonFactory::createLargeThemedTextButton(std::move(onStreamAll), QStringLiteral("Stream All"));
    streamAll_->setObjectName(QStringLiteral("simulationStreamAllButton"));
    stopAll_ = ButtonFactory::createLargeThemedTextButton(std::move(onStopAll), QStringLiteral("Stop All"));
    stopAll_->setObjectName(QStringLiteral("simulationStopAllButton"));
    row->addWidget(new SimulationWhiteFrame(streamAll_, this));
    row->addWidget(new SimulationWhiteFrame(stopAll_, this));
}

// The three children must not be null. They become children of the bar, which then owns them.
SimulationBottomControls::SimulationBottomControls(QWidget* layoutControls, QWidget* streamButtons,
                                                   QWidget* logo, QWidget* parent)
    : QWidget(parent), layoutControls_(layoutControls), streamButtons_(streamButtons), logo_(logo) {
    setObjectName(QStringLiteral("simulationBottomControls"));
    setFixedHeight(kHeight);
    for (QWidget* child : {layoutControls_, streamButtons_, logo_}) {
        child->setParent(this);
        // setParent() hides a widget, so each child has to be shown again.
        child->show();
    }
    place();
}

bool SimulationBottomControls::event(QEvent* event) {
    // Qt sends this to a parent without a layout when a visible child's size hint changes, for
    // example after a button's text grows. Without it the old geometry would stay until the next
    // resize.
    if (event->type() == QEvent::LayoutRequest) place();
    return QWidget::event(event);
}

void SimulationBottomControls::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void SimulationBottomControls::place() {
    // Finds the size a child wants, with its height held to the bar's. A hint of -1 by -1 with a
    // minimum of 120 by 40 gives 120 by 40; a child 100 high in the 80-pixel bar gets 80.
    const auto natural = [this](QWidget* child) {
        // A widget without a layout has no size hint; its fixed size stands for it.
        const QSize s = child->sizeHint().expandedTo(child->minimumSize());
        return QSizeF(s.width(), std::min(s.height(), height()));
    };
    const QSizeF l = natural(layoutControls_);
    const QSizeF s = natural(streamButtons_);
    const QSizeF g = natural(logo_);
    // The sizes go in as layout controls, stream buttons, logo; the positions that come back are
    // paired with the same sizes below.
    const auto at = placeSimulationBottomControls(QSizeF(size()), l, s, g);
    layoutControls_->setGeometry(QRectF(QPointF(at.layoutControlsX, at.layoutControlsY), l).toRect());
    streamButtons_->setGeometry(QRectF(QPointF(at.streamButtonsX, at.streamButtonsY), s).toRect());
    logo_->setGeometry(QRectF(QPointF(at.logoX, at.logoY), g).toRect());
}

}  // namespace zv
