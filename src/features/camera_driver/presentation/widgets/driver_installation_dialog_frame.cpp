/*
 * Stacks a title row, a scrolling content area and a row of actions into the frame shared by the
 * driver dialogs, and pushes that frame as a route. The frame's height follows the content up to
 * an optional limit: a layout change in the content reaches the scroll area's event filter, which
 * has the frame's size hint asked for again. The title's busy state governs closing, both through
 * its own button and through the route's mayClose check.
 */
#include "features/camera_driver/presentation/widgets/driver_installation_dialog_frame.h"

#include <algorithm>
#include <limits>

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>

#include <qcoro/qcorotask.h>

#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/action_button.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "presentation/widgets/common/kit_icon.h"

namespace zv {

namespace {

// Used by the layout and by the frame's sizeHint, which must agree: once below the title and once
// as the top margin of the action row.
constexpr int kDriverDialogSpacing = 16;

// As tall as its content up to the frame's limit; scrolls beyond. Re-measures when the content changes.
class DriverDialogScroll : public QScrollArea {
public:
    explicit DriverDialogScroll(int width, QWidget* parent) : QScrollArea(parent), width_(width) {}
    QSize sizeHint() const override { return {width_, widget() ? widget()->sizeHint().height() : 0}; }
    // A zero minimum lets the layout squeeze this area below its content's height, so that it
    // scrolls instead of forcing the dialog past its limit.
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    // QScrollArea installs itself as event filter on its widget in setWidget, so no extra
    // installation is needed. The parent is notified too because the frame computes its own hint
    // from the content. The base call must stay, as QScrollArea tracks the content's resizing
    // there.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget() && event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            if (parentWidget()) parentWidget()->updateGeometry();
        }
        return QScrollArea::eventFilter(watched, event);
    }

private:
    int width_;
};

// Takes the route task by value so that it lives in the coroutine until the dialog closes; the
// route's result is dropped.
QCoro::Task<void> driverDialogClosed(QCoro::Task<QVariant> route) { co_await std::move(route); }
QCoro::Task<void> driverDialogNotShown() { co_return; }

}  // namespace

QFont driverDialogFont(int pixelSize, int weight) {
    QFont f = KitDialogFrame::font(pixelSize, weight);
    f.setFamily(QStringLiteral("Inter"));
    return f;
}

QLabel* driverDialogLabel(const QString& text, int pixelSize, int weight, const QColor& color,
                          QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(driverDialogFont(pixelSize, weight));
    // HexArgb keeps the alpha: half-transparent black becomes #80000000, where the default name()
    // would give an opaque #000000.
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return label;
}

ThemedTextButton* driverDialogButton(const QString& text, const QString& objectName,
                                     std::function<void()> onPressed, QWidget* parent) {
    ThemedTextButtonParams params;
    params.text = text;
    params.onPressed = std::move(onPressed);
    params.height = 45;
    params.fontSize = 15;
    params.padding = QMargins(20, 0, 20, 0);
    auto* button = new ThemedTextButton(params, parent);
    button->setObjectName(objectName);
    return button;
}

void setDriverDialogButton(ThemedTextButton* button, const QString& text, std::function<void()> onPressed) {
    // Starts from the button's present parameters, so height, font size and padding survive. The
    // handler is always replaced, and an empty one clears the former.
    ThemedTextButtonParams params = button->params();
    params.text = text;
    params.onPressed = std::move(onPressed);
    button->setParams(params);
}

DriverDialogIcon::DriverDialogIcon(QString svgName, int size, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), svgName_(std::move(svgName)), color_(color) {
    setFixedSize(size, size);
    bindTheme(this, [this](const ThemeColors&) { update(); });
}

void DriverDialogIcon::setIcon(QString svgName, std::optional<QColor> color) {
    svgName_ = std::move(svgName);
    color_ = color;
    update();
}

void DriverDialogIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The tint is resolved at each paint, so an icon without its own colour picks up a new theme
    // from the repaint alone.
    const QColor tint = color_.value_or(ThemeProvider::of(this)->currentTheme().primaryColor);
    // A glyph name (check_circle, error) or an SVG asset.
    if (KitIcon::svgExists(svgName_)) {
        KitIcon::paintSvg(p, rect(), svgName_, tint);
    } else {
        KitIcon::paintGlyph(p, rect(), svgName_, tint);
    }
}

DriverInstallationDialogTitle::DriverInstallationDialogTitle(const QString& title, const QString& iconName,
                                                             bool busy, std::function<void()> onClose,
                                                             const QString& closeObjectName, QWidget* parent)
    : QWidget(parent), onClose_(std::move(onClose)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    icon_ = new DriverDialogIcon(iconName, 37, std::nullopt, this);
    icon_->setObjectName(QStringLiteral("driverDialogTitleIcon"));
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    title_ = new QLabel(title, this);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(driverDialogFont(24, 700));
    title_->setWordWrap(true);
    row->addWidget(title_, 1, Qt::AlignVCenter);
    QPointer<DriverInstallationDialogTitle> self(this);
    ActionButtonParams params;
    params.icon = QStringLiteral("close");
    params.iconSize = 26;
    params.isBackgroundTransparent = true;
    params.width = 40;
    params.height = 40;
    // The handler may be held by the button's parameters longer than the title lives, hence the
    // QPointer. Busy is tested at the press, not when the handler is made.
    params.onPressed = [self] {
        if (self && !self->busy_ && self->onClose_) self->onClose_();
    };
    close_ = new ActionButton(params, this);
    close_->setObjectName(closeObjectName);
    close_->setAccessibleName(QStringLiteral("Close"));
    row->addWidget(close_, 0, Qt::AlignRight | Qt::AlignVCenter);
    bindTheme(this, [this](const ThemeColors& theme) {
        title_->setStyleSheet(
            QStringLiteral("color: %1; background: transparent;").arg(theme.primaryColor.name()));
        // Copies the current parameters and changes one field; building fresh ones would lose the
        // press handler and the disabled flag.
        ActionButtonParams p = close_->params();
        p.iconColor = theme.primaryColor;
        close_->setParams(p);
    });
    setBusy(busy);
}

void DriverInstallationDialogTitle::setTitle(const QString& title) { title_->setText(title); }

void DriverInstallationDialogTitle::setBusy(bool busy) {
    busy_ = busy;
    ActionButtonParams p = close_->params();
    p.isDisabled = busy;
    close_->setParams(p);
    close_->setEnabled(!busy);
}

// Title and content must not be null. Both become children of the frame's widget tree and are
// deleted with it.
DriverInstallationDialogFrame::DriverInstallationDialogFrame(DriverInstallationDialogTitle* title,
                                                             QWidget* content, DriverDialogContentSize size,
                                                             QList<QWidget*> actions, QWidget* parent)
    : KitDialogFrame(parent), title_(title), content_(content), size_(size) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMarginLeft, kMarginTop, kMarginRight, kMarginBottom);
    column->setSpacing(0);
    title_->setParent(this);
    column->addWidget(title_);
    column->addSpacing(kDriverDialogSpacing);

    scroll_ = new DriverDialogScroll(size_.width, this);
    scroll_->setObjectName(QStringLiteral("driverDialogContentScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // The style rule below selects by object name, so unnamed content needs one. Selecting by name
    // also keeps the white background from spreading to the content's children.
    content_->setObjectName(content_->objectName().isEmpty() ? QStringLiteral("driverDialogContent")
                                                             : content_->objectName());
    content_->setAutoFillBackground(false);
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    content_->setAttribute(Qt::WA_StyledBackground, true);
    content_->setStyleSheet(content_->styleSheet() +
                            QStringLiteral(" #%1 { background: white; }").arg(content_->objectName()));
    scroll_->setWidget(content_);
    scroll_->setFixedWidth(size_.width);
    column->addWidget(scroll_, 1);

    actionBox_ = new QWidget(this);
    actionRow_ = new QHBoxLayout(actionBox_);
    // The gap above the actions belongs to the box itself, so it disappears together with the box
    // when there are no actions.
    actionRow_->setContentsMargins(0, kDriverDialogSpacing, 0, 0);
    actionRow_->setSpacing(12);
    actionRow_->addStretch(1);
    column->addWidget(actionBox_);
    setActions(std::move(actions));
}

// Replaces the action row. Going from Cancel, Install to Cancel, Close keeps Cancel and deletes
// only Install. Deletion is deferred because the call may come from the press handler of a button
// being dropped.
void DriverInstallationDialogFrame::setActions(QList<QWidget*> actions) {
    for (QWidget* old : actions_) {
        if (!actions.contains(old)) old->deleteLater();
    }
    // Kept widgets are taken out as well, so that the row follows the order of the new list.
    for (QWidget* old : actions_) actionRow_->removeWidget(old);
    actions_ = std::move(actions);
    for (QWidget* action : actions_) {
        action->setParent(actionBox_);
        actionRow_->addWidget(action, 0, Qt::AlignVCenter);
        // setParent hides a widget that changes parent, so it has to be shown again.
        action->show();
    }
    actionBox_->setVisible(!actions_.isEmpty());
    updateGeometry();
}

void DriverInstallationDialogFrame::closeDialog() {
    // Does nothing when the dialog has no route or its route is already closed, so a repeated call
    // has no effect.
    if (auto* route = NavigatorRoute::of(this); route && route->isOpen()) route->navigator()->pop(route);
}

RouteOptions DriverInstallationDialogFrame::routeOptions(DriverInstallationDialogFrame* dialog) {
    QPointer<DriverInstallationDialogFrame> guard(dialog);
    RouteOptions options;
    options.dismissOnPressOutside = false;
    options.dismissOnEscape = false;
    // The options can outlive the dialog; once it is gone, closing is no longer held back.
    options.mayClose = [guard] { return !guard || !guard->title()->isBusy(); };
    return options;
}

// Takes over the dialog. Without a navigator it is deleted at once and a finished task is
// returned, so the caller must not use the pointer afterwards.
QCoro::Task<void> DriverInstallationDialogFrame::push(QWidget* context,
                                                      DriverInstallationDialogFrame* dialog) {
    RootNavigator* navigator = RootNavigator::of(context);
    if (!navigator) {
        delete dialog;
        return driverDialogNotShown();
    }
    return driverDialogClosed(navigator->push(dialog, routeOptions(dialog)));
}

int DriverInstallationDialogFrame::contentHeightLimit() const {
    const QWidget* host = parentWidget() ? parentWidget() : window();
    int limit = std::numeric_limits<int>::max();
    if (size_.maxHeightShare && host && host != this && host->height() > 0)
        limit = static_cast<int>(host->height() * *size_.maxHeightShare);
    if (size_.maxHeight) limit = std::min(limit, *size_.maxHeight);
    return limit;
}

QSize DriverInstallationDialogFrame::sizeHint() const {
    const int limit = contentHeightLimit();
    const int wanted = content_->sizeHint().height();
    // With a limit of 560, content wanting 300 gets 300, or 560 when fillHeight is set. The
    // unlimited case is split off because filling to the largest int would overflow the sum below.
    const int contentHeight = limit == std::numeric_limits<int>::max()
                                  ? wanted
                                  : (size_.fillHeight ? limit : std::min(wanted, limit));
    int height =
        kMarginTop + kMarginBottom + title_->sizeHint().height() + kDriverDialogSpacing + contentHeight;
    if (!actions_.isEmpty()) height += actionBox_->sizeHint().height();
    return {size_.width + kMarginLeft + kMarginRight, height};
}

}  // namespace zv
