/*
 * Builds and paints the focus settings panel with its switch and two segmented controls. User
 * input goes to the monitor only; the monitor's notification then runs refresh, which writes the
 * state back into the controls. The segmented control therefore never moves its own selection
 * after a tap. Theme changes arrive separately, set the accents and panel colours, and end in the
 * same refresh.
 */
#include "features/focus_assist/presentation/widgets/focus_assist_popover.h"

#include <algorithm>

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/di/provider_container.h"
#include "features/focus_assist/di/focus_assist_providers.h"
#include "features/focus_assist/presentation/providers/focus_monitor_notifier.h"
#include "presentation/theme/theme.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/shared/button_styles.h"
#include "presentation/widgets/buttons/switch_button.h"
#include "presentation/widgets/common/kit_icon.h"

namespace zv {

namespace {

constexpr double kPopoverEdge = 8;
// Room kept free to the right of the popover's left edge and, with the height, below its top edge
// when placement clamps it. Both are fixed figures, not measured from the widget, so a larger
// popover needs larger values.
constexpr double kPopoverReservedWidth = 288;
constexpr double kPopoverReservedHeight = 220;

QFont popoverFont(int size, int weight) {
    QFont f = AppTheme::contentStyle.font();
    f.setPixelSize(size);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

// An invisible button over one segment, so assistive technology sees each choice.
class FocusSegmentAccessible : public QWidget {
public:
    FocusSegmentAccessible(const QString& name, QWidget* parent) : QWidget(parent) {
        setAccessibleName(name);
        // Lets mouse events through to the segmented control, which does the hit test itself.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
};

// The widgets are created without a parent; the layouts give them one, and the group gets its own
// when the caller adds it to a layout.
QWidget* optionGroup(const QString& title, FocusSegmentedControl* control) {
    auto* group = new QWidget;
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* label = new QLabel(title);
    label->setFont(popoverFont(13, 600));
    label->setStyleSheet(QStringLiteral("color: white;"));
    column->addWidget(label);
    column->addWidget(control);
    return group;
}

}  // namespace

FocusSegmentedControl::FocusSegmentedControl(QStringList labels, std::function<void(int)> onSelected,
                                             QWidget* parent)
    : QWidget(parent),
      labels_(std::move(labels)),
      onSelected_(std::move(onSelected)),
      accent_(0xF5, 0x63, 0x23) {
    setFixedHeight(36);
    setMinimumWidth(120);
    // One child for each label in the same order; paintEvent relies on this when it indexes both
    // with the same number.
    for (const QString& label : labels_) segmentButtons_.push_back(new FocusSegmentAccessible(label, this));
    ButtonStyles::applyButtonMouseCursor(this, false);
}

// Only changes what is shown and does not call onSelected_, so refresh can set the index without
// writing to the monitor again.
void FocusSegmentedControl::setSelectedIndex(int index) {
    if (selected_ == index) return;
    selected_ = index;
    update();
}

void FocusSegmentedControl::setAccent(const QColor& accent) {
    accent_ = accent;
    update();
}

// The width is shared out after taking one pixel for each divider: 242 pixels with three labels
// give (242 - 2) / 3 = 80, with segments starting at 0, 81 and 162. With no labels the count is
// taken as 1, which avoids a division by zero.
QRectF FocusSegmentedControl::segmentRect(int index) const {
    const int n = std::max<int>(1, static_cast<int>(labels_.size()));
    const double w = (width() - (n - 1)) / static_cast<double>(n);
    return {index * (w + 1), 0, w, static_cast<double>(height())};
}

void FocusSegmentedControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    for (int i = 0; i < labels_.size(); ++i) {
        // A release between two segments, on the divider, matches none and is ignored, as is one
        // outside the control.
        if (!segmentRect(i).contains(event->position())) continue;
        // The selected segment takes no tap.
        if (i != selected_ && onSelected_) onSelected_(i);
        return;
    }
}

void FocusSegmentedControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so that the outline's 1-pixel pen covers whole pixels and stays inside
    // the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addRoundedRect(frame, 4, 4);
    // Clips the square segment fills to the rounded corners.
    p.setClipPath(clip);
    const QFont font = popoverFont(12, 500);
    for (int i = 0; i < labels_.size(); ++i) {
        const QRectF r = segmentRect(i);
        // Segment sizes follow the control's width, so the accessible children are placed again
        // with each paint.
        segmentButtons_[static_cast<std::size_t>(i)]->setGeometry(r.toRect());
        if (i == selected_) p.fillRect(r, accent_);
        // Fills the pixel segmentRect left free: for a segment starting at 81 that is x = 80.
        if (i > 0) p.fillRect(QRectF(r.left() - 1, 0, 1, height()), QColor(255, 255, 255, 70));
        QFont shrunk = font;
        // Starts at 12 pixels and shrinks one by one until the text leaves 8 pixels of the segment
        // free, but not below 8. A label still too wide at that size is cut with an ellipsis by
        // elidedText.
        while (QFontMetricsF(shrunk).horizontalAdvance(labels_[i]) > r.width() - 8 &&
               shrunk.pixelSize() > 8) {
            shrunk.setPixelSize(shrunk.pixelSize() - 1);
        }
        p.setFont(shrunk);
        p.setOpacity(i == selected_ ? 1.0 : 0.82);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter,
                   QFontMetricsF(shrunk).elidedText(labels_[i], Qt::ElideRight, r.width() - 4));
        // Restored so that the next segment's fill and divider are not drawn faded.
        p.setOpacity(1.0);
    }
    // The outline is drawn unclipped, since the clip path runs along its middle and would cut off
    // the outer half.
    p.setClipping(false);
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, 4, 4);
}

FocusAssistPopover::FocusAssistPopover(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), monitor_(container.read(focusMonitorNotifierProvider)) {
    setObjectName(QStringLiteral("FocusAssistPopover"));
    setAccessibleName(QStringLiteral("Focus assist settings"));
    setFixedWidth(static_cast<int>(kWidth));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("focus-popover-icon"));
    icon->setPixmap(KitIcon::pixmap({}, QStringLiteral("focus"), Qt::white, 37, devicePixelRatioF()));
    icon->setFixedSize(37, 37);
    header->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("Focus Assist"));
    title->setFont(popoverFont(15, 700));
    title->setStyleSheet(QStringLiteral("color: white;"));
    header->addWidget(title, 1);
    // The callback holds a plain pointer to the monitor, as the two below do, so the monitor must
    // outlive the popover.
    switch_ = new SwitchButton(
        SwitchButtonConfig{}, [m = &monitor_](bool on) { m->setEnabled(on); }, QString(), QString());
    switch_->setObjectName(QStringLiteral("focus-assist-switch"));
    switch_->setAccessibleName(QStringLiteral("Enable focus assist"));
    switch_->setFixedWidth(96);
    switch_->track()->setObjectName(QStringLiteral("focus-assist-switch-track"));
    header->addWidget(switch_);
    column->addLayout(header);

    QStringList algorithmLabels;
    for (FocusAlgorithm a : kAllFocusAlgorithms) algorithmLabels << label(a);
    // The labels were added in the order of kAllFocusAlgorithms, so a segment's index is also the
    // index into that array. The regions below work the same way.
    algorithms_ = new FocusSegmentedControl(algorithmLabels, [m = &monitor_](int i) {
        m->setAlgorithm(kAllFocusAlgorithms[static_cast<std::size_t>(i)]);
    });
    algorithms_->setObjectName(QStringLiteral("focus-algorithm"));
    column->addWidget(optionGroup(QStringLiteral("Algorithm"), algorithms_));

    QStringList roiLabels;
    for (FocusRoiMode m : kAllFocusRoiModes) roiLabels << label(m);
    regions_ = new FocusSegmentedControl(
        roiLabels, [m = &monitor_](int i) { m->setRoiMode(kAllFocusRoiModes[static_cast<std::size_t>(i)]); });
    regions_->setObjectName(QStringLiteral("focus-roi"));
    column->addWidget(optionGroup(QStringLiteral("ROI"), regions_));

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 140));
    setGraphicsEffect(shadow);

    monitor_.listen(this, [this](const auto&, const auto&) { refresh(); });
    bindTheme(this, [this](const ThemeColors& colors) {
        // Kept because refresh hands the full set to the switch, also when only the monitor has
        // changed.
        colors_ = colors;
        surface_ = colors.primaryColor;
        border_ = colors.secondaryColor;
        algorithms_->setAccent(colors.accentColor);
        regions_->setAccent(colors.accentColor);
        refresh();
    });
    refresh();
}

QPointF FocusAssistPopover::placement(const QRectF& button, const QSizeF& overlay) {
    // In an overlay 800 wide the limit is 800 - 288 = 512, so a left edge of 700 moves to 512. At
    // 200 wide the difference is -88 and the limit becomes 8; without that std::clamp would get an
    // upper bound below its lower one, which is undefined.
    const double maxLeft = std::max(kPopoverEdge, overlay.width() - kPopoverReservedWidth);
    const double maxTop = std::max(kPopoverEdge, overlay.height() - kPopoverReservedHeight);
    // Centred under the button first, then pushed inside the window; the top edge starts at the
    // button's bottom.
    const double left = std::clamp(button.center().x() - kWidth / 2, kPopoverEdge, maxLeft);
    const double top = std::clamp(button.bottom(), kPopoverEdge, maxTop);
    return {left, top};
}

void FocusAssistPopover::refresh() {
    const FocusMonitorState& s = monitor_.state();
    SwitchButtonConfig config = switch_->config();
    config.value = s.enabled;
    config.colors = colors_;
    switch_->setConfig(config);
    // The enumerator's value serves as the segment index, which holds while both kAll arrays list
    // the enumerators in their declared order.
    algorithms_->setSelectedIndex(static_cast<int>(s.algorithm));
    regions_->setSelectedIndex(static_cast<int>(s.roiMode));
    update();
}

void FocusAssistPopover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The fixed colours stand in for theme colours that are not valid, such as before the first
    // theme callback.
    p.setPen(QPen(border_.isValid() ? border_ : QColor(0x22, 0x4E, 0x73), 1));
    p.setBrush(surface_.isValid() ? surface_ : QColor(0x00, 0x3A, 0x66));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

}  // namespace zv
