/*
 * Offers the grid types as a row of icon buttons and collapses to nothing while the grid is
 * disabled. A click only tells the grid notifier which type was chosen; the listener then runs
 * refresh, which marks the matching button from the notifier's state. The theme supplies one
 * colour that serves both as the frame and as the fill of the current button. The row sits in an
 * inner box, so the frame can follow the box's geometry instead of the selector's.
 */
#include "features/preview_overlay/presentation/widgets/grid_type_selector.h"

#include <QHBoxLayout>
#include <QPainter>

#include "core/di/provider_container.h"
#include "features/preview_overlay/presentation/providers/grid_notifier.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/shared/button_styles.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"
#include "presentation/widgets/common/kit_icon.h"

namespace zv {

namespace {
constexpr int kGridIconSize = 42;
constexpr int kGridOptionPadding = 4;
constexpr int kGridTooltipWaitMs = 200;
}  // namespace

GridTypeOptionButton::GridTypeOptionButton(GridType type, QWidget* parent)
    : QAbstractButton(parent), type_(type) {
    setObjectName(QStringLiteral("grid-type-") + memberName(type));
    setAccessibleName(displayLabel(type));
    ButtonStyles::applyButtonMouseCursor(this, false);
    setFixedSize(sizeHint());
}

QSize GridTypeOptionButton::sizeHint() const {
    // Icon plus padding on both sides: 42 + 2 * 4 = 50 pixels square.
    return {kGridIconSize + 2 * kGridOptionPadding, kGridIconSize + 2 * kGridOptionPadding};
}

void GridTypeOptionButton::setCurrent(bool current, const QColor& fill) {
    current_ = current;
    fill_ = fill;
    update();
}

void GridTypeOptionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (current_) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill_);
        p.drawRoundedRect(rect(), 4, 4);
    }
    // The icon is drawn after the fill, which would otherwise cover it.
    const QRectF icon(kGridOptionPadding, kGridOptionPadding, kGridIconSize, kGridIconSize);
    KitIcon::paintSvg(p, icon, iconName(type_), Qt::white);
}

GridTypeSelector::GridTypeSelector(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), grid_(container.read(gridProvider)) {
    setObjectName(QStringLiteral("GridTypeSelector"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    box_ = new QWidget;
    box_->setObjectName(QStringLiteral("grid-type-box"));
    auto* row = new QHBoxLayout(box_);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(6);
    for (GridType type : kAllGridTypes) {
        auto* button = new GridTypeOptionButton(type);
        // The type is captured by value because the loop variable changes with each pass.
        connect(button, &QAbstractButton::clicked, this, [this, type] { grid_.selectGridType(type); });
        CustomHoverTooltipParams tip;
        tip.message = displayLabel(type);
        tip.child = button;
        tip.placement = CustomHoverTooltipPlacement::belowStart;
        tip.waitDurationMs = kGridTooltipWaitMs;
        row->addWidget(new CustomHoverTooltip(std::move(tip)));
        buttons_.push_back(button);
    }
    // This gives the box its parent. It has to come before refresh, since showing a widget without
    // a parent would open it as a window of its own.
    outer->addWidget(box_, 0, Qt::AlignCenter);
    grid_.listen(this, [this](const auto&, const auto&) { refresh(); });
    // A theme change goes through refresh because the buttons hold their own copy of the colour.
    bindTheme(this, [this](const ThemeColors& colors) {
        border_ = colors.secondaryColor;
        refresh();
    });
    refresh();
}

void GridTypeSelector::refresh() {
    const GridState& state = grid_.state();
    box_->setVisible(state.isEnabled);
    if (state.isEnabled) {
        // setFixedSize(0, 0) sets both the minimum and the maximum, so both must be released
        // before the layout can size the selector again.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        setFixedSize(0, 0);
    }
    for (GridTypeOptionButton* button : buttons_)
        button->setCurrent(button->gridType() == state.gridType, border_);
    update();
}

void GridTypeSelector::paintEvent(QPaintEvent*) {
    if (!grid_.state().isEnabled) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(border_, 2));
    p.setBrush(Qt::NoBrush);
    // A 2 pixel pen reaches 1 pixel to either side of its path, so the inset of 1 keeps the frame
    // within the box.
    p.drawRoundedRect(QRectF(box_->geometry()).adjusted(1, 1, -1, -1), 6, 6);
}

}  // namespace zv
