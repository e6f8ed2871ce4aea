/*
 * Paints a rounded dialog panel and builds the labels, close buttons and title row that go on it,
 * all from one small palette. The palette is computed from a surface kind and the current theme; a
 * child finds its surface by walking up its parents to the nearest frame, so it needs the frame,
 * or a widget inside it, as parent. The frame, the labels and the primary close button register
 * with bindTheme() to recolour, while the ordinary close button takes its colour once, at
 * creation. The title row is composed from the other helpers.
 */
#include "presentation/widgets/dialogs/kit_dialog_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "presentation/theme/theme.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/action_button.h"
#include "presentation/widgets/buttons/shared/button_factory.h"

namespace zv {

namespace {

KitDialogSurface surfaceOf(const QWidget* widget) {
    // Outside a frame the light palette applies.
    const KitDialogFrame* frame = KitDialogFrame::of(widget);
    return frame ? frame->surface() : KitDialogSurface::light;
}

}  // namespace

KitDialogColors KitDialogColors::of(KitDialogSurface surface, const ThemeColors& theme) {
    if (surface == KitDialogSurface::theme) {
        // The values follow the member order of KitDialogColors: background, outline, title, text,
        // muted text, close icon. Reordering the struct means reordering both lists.
        return {theme.primaryColor,           theme.accentColor,       AppTheme::headerStyle.color,
                AppTheme::contentStyle.color, KitColors::disabledGrey, AppTheme::contentStyle.color};
    }
    return {Qt::white,     theme.accentColor,       theme.primaryColor,
            kKitDialogInk, KitColors::disabledGrey, kKitDialogInk};
}

KitDialogFrame::KitDialogFrame(QWidget* parent, KitDialogSurface surface)
    : QWidget(parent), surface_(surface) {
    // The corners outside the rounded outline show what lies beneath.
    setAttribute(Qt::WA_TranslucentBackground);
    // Children that do not choose a font get the theme's.
    setFont(font(15, 400));
    // No colours are cached: paintEvent() computes them afresh, so a repaint is enough.
    bindTheme(this, [this](const ThemeColors&) { update(); });
}

KitDialogColors KitDialogFrame::colors() const {
    return KitDialogColors::of(surface_, ThemeProvider::of(this)->currentTheme());
}

void KitDialogFrame::setOutline(std::optional<QColor> color, qreal width) {
    outlineColor_ = color;
    // The width is replaced on each call, so clearing the colour without giving a width also
    // brings back 3.5.
    outlineWidth_ = width;
    update();
}

QFont KitDialogFrame::font(int pixelSize, int weight) { return TextStyle{pixelSize, weight, {}}.font(); }

const KitDialogFrame* KitDialogFrame::of(const QWidget* widget) {
    // The search starts at widget itself, so a frame finds itself; a null widget gives null.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const auto* frame = qobject_cast<const KitDialogFrame*>(w)) return frame;
    }
    return nullptr;
}

void KitDialogFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KitDialogColors c = colors();
    // The pen is centred on the path, so half its width would fall outside the widget. At 3.5 the
    // path moves in by 1.75 on each side.
    const qreal inset = outlineWidth_ / 2;
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kCornerRadius, kCornerRadius);
    p.fillPath(box, c.background);
    p.setPen(QPen(outlineColor_.value_or(c.outline), outlineWidth_));
    p.drawPath(box);
}

QLabel* kitDialogLabel(const QString& text, KitDialogTextRole role, int pixelSize, int weight,
                       QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Text that looks like markup is shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setFont(KitDialogFrame::font(pixelSize, weight));
    QPointer<QLabel> guard(label);
    bindTheme(label, [guard, role](const ThemeColors& theme) {
        if (!guard) return;
        // The surface is looked up on each call rather than captured, so a label moved to another
        // frame takes that frame's colours the next time this runs.
        const KitDialogColors c = KitDialogColors::of(surfaceOf(guard), theme);
        const QColor ink = role == KitDialogTextRole::title  ? c.title
                           : role == KitDialogTextRole::text ? c.text
                                                             : c.mutedText;
        // Only colour and background are set, which leaves the font from setFont() in force.
        // name() yields #rrggbb, without alpha.
        guard->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(ink.name()));
    });
    return label;
}

ActionButton* kitDialogCloseButton(std::function<void()> onClose, QWidget* parent, int size) {
    const KitDialogColors c =
        KitDialogColors::of(surfaceOf(parent), ThemeProvider::of(parent)->currentTheme());
    // The icon takes two thirds of the button, rounded down: size 36 gives 24, size 40 gives 26.
    auto* close = ButtonFactory::createIconActionButton(QStringLiteral("close"), std::move(onClose),
                                                        {.height = size,
                                                         .iconColor = c.closeIcon,
                                                         .iconSize = size * 2 / 3,
                                                         .isBackgroundTransparent = true,
                                                         .width = size},
                                                        parent);
    close->setAccessibleName(QStringLiteral("Close"));
    return close;
}

ActionButton* kitDialogPrimaryCloseButton(std::function<void()> onClose, QWidget* frame) {
    ButtonIconActionOptions options;
    options.iconColor = ThemeProvider::of(frame)->currentTheme().primaryColor;
    options.iconSize = 40;
    options.isBackgroundTransparent = true;
    options.width = 44;
    options.height = 44;
    auto* close =
        ButtonFactory::createIconActionButton(QStringLiteral("close"), std::move(onClose), options, frame);
    close->setAccessibleName(QStringLiteral("Close"));
    QPointer<ActionButton> guard(close);
    bindTheme(close, [guard](const ThemeColors& theme) {
        if (!guard) return;
        // The current parameters are copied and put back whole, so only the icon colour differs.
        ActionButtonParams params = guard->params();
        params.iconColor = theme.primaryColor;
        guard->setParams(std::move(params));
    });
    return close;
}

QHBoxLayout* kitDialogTitleRow(const QString& title, const QString& objectPrefix,
                               std::function<void()> onClose, QWidget* frame, ActionButton** closeButton,
                               QLabel** titleLabel) {
    // The layout has no parent yet: the caller must add it to a layout or widget. The label and
    // button get frame as parent, which is also how they find their surface.
    auto* row = new QHBoxLayout;
    QLabel* label = kitDialogTitle(title, frame);
    label->setObjectName(objectPrefix + QStringLiteral("Title"));
    // The stretch of 1 gives the title the spare width and pushes the button to the right edge.
    row->addWidget(label, 1, Qt::AlignLeft | Qt::AlignVCenter);
    ActionButton* close = kitDialogCloseButton(std::move(onClose), frame);
    close->setObjectName(objectPrefix + QStringLiteral("CloseButton"));
    row->addWidget(close, 0, Qt::AlignRight | Qt::AlignTop);
    if (closeButton) *closeButton = close;
    if (titleLabel) *titleLabel = label;
    return row;
}

}  // namespace zv
