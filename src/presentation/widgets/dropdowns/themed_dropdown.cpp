/*
 * Draws a closed selection field and, on a left click, builds a menu in an overlay parented to the
 * window, so the field's own parent does not clip it. The config decides what is shown:
 * applyConfig() pushes it into widget properties and painting reads it directly. Each opening
 * builds new rows and each closing discards them, resetting the pointers into the menu. A chosen
 * row goes through handleMenuItemSelected(), which closes the menu and then reports the index from
 * the event loop. The selection itself stays as it is until setConfig() brings a new one.
 */
#include "presentation/widgets/dropdowns/themed_dropdown.h"

#include <QEasingCurve>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "presentation/theme/theme.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/shared/button_styles.h"
#include "presentation/widgets/common/kit_icon.h"
#include "presentation/widgets/common/outside_press_overlay.h"

namespace zv {

namespace {
// Shared by the field, the menu rows and both width calculations, so measured widths follow when
// it changes.
constexpr int kPadH = 12;
constexpr int kPadV = 4;
constexpr int kSpinner = 16;
constexpr int kSpinnerGap = 8;
constexpr int kArrow = 24;
constexpr int kOpenAnimMs = 80;
constexpr int kItemAnimMs = 50;

QColor halfWhite() {
    QColor c = Qt::white;
    c.setAlphaF(0.5f);
    return c;
}

}  // namespace

// ---- DropdownMenuItem ------------------------------------------------------------------

DropdownMenuItem::DropdownMenuItem(int index, const QString& text, bool disabled, bool selected,
                                   const QColor& highlight, std::function<void(int)> onChosen,
                                   QWidget* parent)
    : QWidget(parent),
      index_(index),
      text_(text),
      disabled_(disabled),
      selected_(selected),
      highlight_(highlight),
      onChosen_(std::move(onChosen)) {
    setObjectName(QStringLiteral("themedDropdownItem_%1").arg(index));
    setAccessibleName(text);
    ButtonStyles::applyButtonMouseCursor(this, disabled_);
    // Starts at the settled colour, so a selected row is highlighted from its first paint instead
    // of fading in.
    shown_ = targetBackground();
    anim_ = new QVariantAnimation(this);
    anim_->setDuration(kItemAnimMs);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shown_ = v.value<QColor>();
        update();
    });
}

QColor DropdownMenuItem::targetBackground() const {
    // Disabled wins over selected and hovered: such a row is never highlighted.
    if (disabled_) return Qt::transparent;
    if (selected_ || hovered_) return highlight_;
    return Qt::transparent;
}

QColor DropdownMenuItem::textColor() const { return disabled_ ? AppTheme::disabledWhite : QColor(Qt::white); }

void DropdownMenuItem::animateBackground() {
    // The new fade starts from the colour on screen, so a pointer that leaves halfway through a
    // fade causes no jump.
    anim_->stop();
    QColor from = shown_;
    QColor to = targetBackground();
    // Fade through the same hue so transparent ends do not flash black.
    if (from.alpha() == 0) from = QColor(to.red(), to.green(), to.blue(), 0);
    // When a highlight fades out, the end becomes the highlight's own red, green and blue with
    // alpha 0.
    if (to.alpha() == 0) to = QColor(from.red(), from.green(), from.blue(), 0);
    anim_->setStartValue(from);
    anim_->setEndValue(to);
    anim_->start();
}

void DropdownMenuItem::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    hovered_ = true;
    animateBackground();
}

void DropdownMenuItem::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    hovered_ = false;
    animateBackground();
}

void DropdownMenuItem::mouseReleaseEvent(QMouseEvent* e) {
    // The release also arrives here when the pointer was dragged off the row after the press; the
    // rectangle test lets the user cancel that way.
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return;
    if (disabled_) return;
    if (onChosen_) onChosen_(index_);
}

void DropdownMenuItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (shown_.alpha() > 0) p.fillRect(rect(), shown_);
    p.setFont(AppTheme::contentStyle.font());
    p.setPen(textColor());
    const QRect r = rect().adjusted(kPadH, kPadV, -kPadH, -kPadV);
    // The metrics come from the painter, so the font must be set before this call for the text to
    // be cut at the right place.
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               p.fontMetrics().elidedText(text_, Qt::ElideRight, r.width()));
}

// ---- ThemedDropdown ----------------------------------------------------------------------

ThemedDropdown::ThemedDropdown(DropdownConfig config, OnChanged onChanged, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("themedDropdown"));
    setFont(AppTheme::contentStyle.font());
    spinner_ = new QVariantAnimation(this);
    spinner_->setStartValue(0.0);
    spinner_->setEndValue(360.0);
    spinner_->setDuration(900);
    // Loops until stopped, one full turn every 900 ms.
    spinner_->setLoopCount(-1);
    connect(spinner_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        spinnerAngle_ = v.toDouble();
        update();
    });
    // Needs spinner_ to exist, since it starts or stops the animation.
    applyConfig();
    binding_ = bindTheme(this, [this](const ThemeColors&) {
        update();
        // The repaint covers the field, but the menu's style sheet and the rows' highlight hold
        // colours copied at opening.
        if (menuOpen_) {
            // Rebuild the open menu in the new colours.
            dismissDropdown();
            openDropdown();
        }
    });
}

ThemedDropdown::~ThemedDropdown() {
    // The overlay is a child of the window, not of this widget, and its callbacks capture this, so
    // it must not outlive the drop-down. The guarded pointer is null if the window has already
    // deleted it.
    if (overlay_) delete overlay_.data();
}

const ThemeColors& ThemedDropdown::theme() const {
    // binding_ is still null until bindTheme() returns in the constructor; the provider is asked
    // directly in that case.
    return binding_ ? binding_->theme() : ThemeProvider::of(this)->currentTheme();
}

void ThemedDropdown::setConfig(DropdownConfig config) {
    config_ = std::move(config);
    applyConfig();
    // Closing is put off to the event loop, so the menu is not taken down in the middle of the
    // caller's work.
    if (menuOpen_ && (config_.isDisabled || config_.isLoading)) scheduleOverlayClose();
}

void ThemedDropdown::applyConfig() {
    ButtonStyles::applyButtonMouseCursor(this, !acceptsTaps());
    setFixedHeight(config_.effectiveItemHeight());
    if (config_.width) {
        setFixedWidth(*config_.width);
    } else {
        // setFixedWidth() sets both limits, so both must be released when a config without a width
        // follows one that had it.
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    }
    setSizePolicy(config_.width ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(displayText());
    if (config_.isLoading) {
        if (spinner_->state() != QAbstractAnimation::Running) spinner_->start();
    } else {
        spinner_->stop();
    }
    // Layouts must read sizeHint() again, as the height or width may have changed.
    updateGeometry();
    update();
}

QSize ThemedDropdown::sizeHint() const {
    const int h = config_.effectiveItemHeight();
    if (config_.width) return {*config_.width, h};
    // 200 is only the preferred width; the Expanding policy lets a layout make the field wider.
    return {200, h};
}

QFont ThemedDropdown::fieldFont(std::optional<int> fieldFontSize) {
    QFont font = AppTheme::contentStyle.font();
    if (fieldFontSize) font.setPixelSize(*fieldFontSize);
    return font;
}

int ThemedDropdown::fieldWidthFor(const QString& text, std::optional<int> fieldFontSize) {
    // As paintEvent lays the field out: padding, text, 4 pixels, the arrow, padding.
    const int textWidth = QFontMetrics(fieldFont(fieldFontSize)).horizontalAdvance(text);
    // Text 100 pixels wide gives 153, of which paintEvent() leaves 102 for the text, so nothing is
    // cut. The spinner's space is not counted.
    return kPadH + textWidth + 4 + kArrow + kPadH + 1;
}

QString ThemedDropdown::displayText() const {
    // An index outside the list counts as no choice, so the hint appears, or an empty text without
    // one.
    if (auto t = config_.selectedText()) return *t;
    return config_.hintText.value_or(QString());
}

QColor ThemedDropdown::displayTextColor() const {
    if (config_.isDisabled) return AppTheme::disabledWhite;
    if (config_.selectedText()) return Qt::white;
    // A hint is drawn at 70 % white to set it apart from a real choice.
    QColor c = Qt::white;
    c.setAlphaF(0.7f);
    return c;
}

QString ThemedDropdown::arrowSvgName() const {
    if (config_.isDisabled) return QStringLiteral("move_down");
    return menuOpen_ ? QStringLiteral("move_up") : QStringLiteral("move_down");
}

QColor ThemedDropdown::arrowColor() const {
    if (config_.isDisabled) return AppTheme::disabledWhite;
    return menuOpen_ ? theme().buttonHoverColor : QColor(Qt::white);
}

void ThemedDropdown::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Applies to everything painted after it, background included, so a loading field looks dimmed
    // as a whole.
    p.setOpacity(controlOpacity());
    p.fillRect(rect(), theme().buttonColor);
    p.setPen(QPen(halfWhite(), 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel inwards puts the 1-pixel pen on pixel centres, which keeps the antialiased
    // border sharp and inside the widget.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));

    QRect content = rect().adjusted(kPadH, kPadV, -kPadH, -kPadV);
    if (config_.isLoading) {
        // The arc's box is 1 pixel smaller on each side, so the 2-pixel pen stays within the
        // 16-pixel square.
        const QRectF spin(content.left() + 1, content.center().y() - kSpinner / 2.0 + 1, kSpinner - 2,
                          kSpinner - 2);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        // drawArc() counts in sixteenths of a degree, counter-clockwise. The negated start makes
        // the spinner turn clockwise: at 90 degrees it is -1440. The 270-degree span leaves a
        // quarter open.
        p.drawArc(spin, int(-spinnerAngle_ * 16), 270 * 16);
        content.setLeft(content.left() + kSpinner + kSpinnerGap);
    }
    // right() is the last pixel inside, hence the + 1. In a field 200 wide, content ends at 187,
    // the arrow starts at 164 and the text ends at 160.
    const QRectF arrow(content.right() - kArrow + 1, content.center().y() - kArrow / 2.0 + 0.5, kArrow,
                       kArrow);
    KitIcon::paintSvg(p, arrow, arrowSvgName(), arrowColor());
    content.setRight(int(arrow.left()) - 4);
    p.setFont(fieldFont(config_.fieldFontSize));
    p.setPen(displayTextColor());
    p.drawText(content, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               p.fontMetrics().elidedText(displayText(), Qt::ElideRight, content.width()));
}

void ThemedDropdown::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return;
    if (!acceptsTaps()) return;
    toggleDropdown();
}

void ThemedDropdown::toggleDropdown() {
    if (menuOpen_) {
        dismissDropdown();
    } else {
        openDropdown();
    }
}

int ThemedDropdown::calculateMenuHeight(const DropdownConfig& c) {
    if (c.items.isEmpty()) return 0;
    // With the default height of 45 the limit is 180: three items need 135, ten need 450 and are
    // cut to 180. The 64-bit product cannot overflow for a long list.
    return std::min<qint64>(c.effectiveMaxMenuHeight(), qint64(c.items.size()) * c.effectiveItemHeight());
}

bool ThemedDropdown::isMenuScrollable(const DropdownConfig& c) {
    // Strictly greater: four default items fill the 180 pixels exactly and need no scroll bar.
    return qint64(c.items.size()) * c.effectiveItemHeight() > c.effectiveMaxMenuHeight();
}

void ThemedDropdown::openDropdown() {
    if (menuOpen_) return;
    QWidget* win = window();
    // A drop-down that is itself the window has nothing to draw the menu over, so it does not
    // open.
    if (!win || win == this) return;

    // A configured width comes first, then the field's present width; with neither, the width is
    // measured from the rows below.
    if (config_.width) {
        resolvedWidth_ = config_.width;
    } else if (width() > 0) {
        resolvedWidth_ = width();
    } else {
        resolvedWidth_.reset();
    }

    auto* overlay =
        new OutsidePressOverlay(win, QStringLiteral("themedDropdownOverlay"), [this] { dismissDropdown(); });
    overlay_ = overlay;
    auto* box = new QWidget(overlay);
    box->setObjectName(QStringLiteral("themedDropdownMenu"));
    box->setAttribute(Qt::WA_StyledBackground);
    const ThemeColors& t = theme();
    box->setStyleSheet(
        QStringLiteral("#themedDropdownMenu { background: %1; border: 1px solid rgba(255,255,255,128); }")
            .arg(t.buttonColor.name()));
    // positionMenu() and menuBox() reach the menu through this pointer, so it must be set before
    // the menu is placed.
    overlay->box = box;
    auto* boxLayout = new QVBoxLayout(box);
    // Leaves room for the 1-pixel border, which the rows would otherwise cover; the box size below
    // adds 2 for it.
    boxLayout->setContentsMargins(1, 1, 1, 1);
    boxLayout->setSpacing(0);

    scroll_ = new QScrollArea(box);
    scroll_->setObjectName(QStringLiteral("themedDropdownScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(isMenuScrollable(config_) ? Qt::ScrollBarAlwaysOn
                                                                  : Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(
        QStringLiteral("QScrollArea { background: transparent; }"
                       "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
                       "QScrollBar::handle:vertical { background: rgba(255,255,255,150); border-radius: 3px; "
                       "min-height: 20px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("themedDropdownList"));
    list->setAutoFillBackground(false);
    list->setStyleSheet(QStringLiteral("#themedDropdownList { background: transparent; }"));
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    const auto selected = config_.effectiveSelectedIndex();
    const int itemHeight = config_.effectiveItemHeight();
    int contentWidth = 0;
    for (int i = 0; i < config_.items.size(); ++i) {
        // An empty selection compares unequal to every index, so no row is marked then.
        auto* item = new DropdownMenuItem(
            i, config_.items.at(i), config_.isItemDisabled(i), selected == i, t.buttonHoverColor,
            [this](int index) { handleMenuItemSelected(index); }, list);
        item->setFixedHeight(itemHeight);
        contentWidth =
            std::max(contentWidth, item->fontMetrics().horizontalAdvance(config_.items.at(i)) + 2 * kPadH);
        listLayout->addWidget(item);
    }
    // Takes up spare height, so the fixed-height rows stay together at the top.
    listLayout->addStretch();
    scroll_->setWidget(list);
    scroll_->viewport()->setAutoFillBackground(false);
    boxLayout->addWidget(scroll_);

    // If the widest text is 100, contentWidth is 124; the border makes it 126 and the 6-pixel
    // scroll bar 132. That 6 must match the width in the style sheet above.
    const int menuWidth = resolvedWidth_.value_or(contentWidth + 2 + (isMenuScrollable(config_) ? 6 : 0));
    const int menuHeight = calculateMenuHeight(config_);
    // An empty list gives a box of height 0 without the border allowance, so no stray line is
    // drawn.
    box->setFixedSize(menuWidth, menuHeight == 0 ? 0 : menuHeight + 2);
    if (menuHeight == 0) scroll_->hide();

    menuOpacity_ = new QGraphicsOpacityEffect(box);
    // The box takes ownership of the effect and is also the animation's parent, so both die with
    // the overlay.
    box->setGraphicsEffect(menuOpacity_);
    openAnim_ = new QVariantAnimation(box);
    openAnim_->setDuration(kOpenAnimMs);
    openAnim_->setEasingCurve(QEasingCurve::OutCubic);
    openAnim_->setStartValue(0.92);
    openAnim_->setEndValue(1.0);
    connect(openAnim_, &QVariantAnimation::valueChanged, menuOpacity_,
            [fx = menuOpacity_](const QVariant& v) { fx->setOpacity(v.toDouble()); });
    // Set before the overlay is shown, or the first frame could appear at full opacity.
    menuOpacity_->setOpacity(0.92);

    // Lets eventFilter() keep the menu under the field while the window changes; dismissDropdown()
    // removes it again.
    win->installEventFilter(this);
    positionMenu();
    overlay->show();
    overlay->raise();
    openAnim_->start();
    onMenuOpened();
}

void ThemedDropdown::positionMenu() {
    if (!overlay_) return;
    // The cast holds because openDropdown() is the only place that fills overlay_.
    auto* overlay = static_cast<OutsidePressOverlay*>(overlay_.data());
    overlay->setGeometry(overlay->parentWidget()->rect());
    // The field's lower left corner in the window's coordinates, which are also the overlay's, as
    // it covers the window from its origin.
    const QPoint below = mapTo(overlay->parentWidget(), QPoint(0, height()));
    overlay->box->move(below);
}

bool ThemedDropdown::eventFilter(QObject* watched, QEvent* event) {
    // A layout request counts as well as a resize, since a new layout can move the field while the
    // window keeps its size. The event is passed on, not consumed.
    if (overlay_ && watched == overlay_->parentWidget() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        positionMenu();
    }
    return QWidget::eventFilter(watched, event);
}

void ThemedDropdown::onMenuOpened() {
    if (!menuOpen_) {
        menuOpen_ = true;
        update();
    }
}

void ThemedDropdown::dismissDropdown() {
    if (!menuOpen_ && !overlay_) return;
    if (overlay_) {
        overlay_->parentWidget()->removeEventFilter(this);
        overlay_->hide();
        // The call may come from a row's own mouse handler, so the overlay must survive until that
        // returns. Clearing the pointer at once lets a new menu open straight away, as a theme
        // change does.
        overlay_->deleteLater();
        overlay_.clear();
    }
    scroll_ = nullptr;
    onMenuClosed();
}

void ThemedDropdown::onMenuClosed() {
    // The overlay's deletion is still pending here, so the animation can be stopped before its
    // pointer is dropped.
    if (openAnim_) openAnim_->stop();
    openAnim_ = nullptr;
    menuOpacity_ = nullptr;
    resolvedWidth_.reset();
    menuOpen_ = false;
    update();
}

QWidget* ThemedDropdown::menuBox() const {
    if (!overlay_) return nullptr;
    return static_cast<OutsidePressOverlay*>(overlay_.data())->box;
}

QList<DropdownMenuItem*> ThemedDropdown::menuItems() const {
    QList<DropdownMenuItem*> out;
    if (!scroll_ || !scroll_->widget()) return out;
    out = scroll_->widget()->findChildren<DropdownMenuItem*>(Qt::FindDirectChildrenOnly);
    // Callers get the rows in item order, whatever the order of the child list.
    std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->index() < b->index(); });
    return out;
}

qreal ThemedDropdown::menuOpacity() const { return menuOpacity_ ? menuOpacity_->opacity() : 0.0; }

void ThemedDropdown::handleMenuItemSelected(int index) {
    // Checked against the present config, which may have changed since the row was built.
    if (config_.isDisabled || config_.isLoading || config_.isItemDisabled(index)) return;
    // The menu closes first, so the callback finds the drop-down already closed.
    dismissDropdown();
    if (!onChanged_) return;
    // After the current event, and only while this drop-down still exists.
    QTimer::singleShot(0, this, [this, index] {
        // Tested again because setOnChanged() may have replaced or emptied the callback in the
        // meantime.
        if (onChanged_) onChanged_(index);
    });
}

void ThemedDropdown::scheduleOverlayClose() {
    // Several setConfig() calls before the timer fires lead to a single close.
    if (closeScheduled_) return;
    closeScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        closeScheduled_ = false;
        // The user may already have closed the menu by now.
        if (menuOpen_) dismissDropdown();
    });
}

}  // namespace zv
