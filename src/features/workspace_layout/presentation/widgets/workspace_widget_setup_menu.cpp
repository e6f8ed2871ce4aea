/*
 * Paints a "Widget Setup" menu entry and the popup it opens, which has one check box row per setup
 * item of a surface. A click on a row emits tapped(), the popup asks the layout state to toggle
 * that panel, and a change of the items provider brings the new ticks back through rebuild() and
 * setItem(). The rows therefore show provider state and never flip their own tick. Entry and rows
 * share paintRow() and the same rule for clicks: left press, then release inside.
 */
#include "features/workspace_layout/presentation/widgets/workspace_widget_setup_menu.h"

#include <algorithm>
#include <map>

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "features/workspace_layout/presentation/providers/workspace_widget_setup_providers.h"
#include "presentation/theme/theme.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/common/kit_icon.h"

namespace zv {

namespace {

// The rows line up with the settings menu they sit in: the icon in the middle of a 26-wide column
// 12 from the left, the label 16 after that column.
constexpr int kRowInset = 12;
constexpr int kIconSlot = 26;
constexpr int kLabelGap = 16;

// Fills the row, centres the icon in its column and elides the text to the room left. In a 230 by
// 40 row a 19-wide icon starts at x = 12 + 3.5 = 15.5 and y = 10.5; the text starts at 12 + 26 +
// 16 = 54 and gets 230 - 54 - 24 = 152.
void paintRow(QWidget* w, const QColor& background, const QString& svg, const QString& glyph, int iconSize,
              const QString& text) {
    QPainter p(w);
    p.fillRect(w->rect(), background);
    const QRectF icon(kRowInset + (kIconSlot - iconSize) / 2.0, (w->height() - iconSize) / 2.0, iconSize,
                      iconSize);
    if (!glyph.isEmpty() || !svg.isEmpty()) {
        // The svg name is handed on only when that asset exists; otherwise an empty name goes
        // along with the glyph.
        KitIcon::paint(p, icon, glyph, KitIcon::svgExists(svg) ? svg : QString(), Qt::white);
    }
    p.setFont(AppTheme::contentWhite.font());
    p.setPen(AppTheme::contentWhite.color);
    const int left = kRowInset + kIconSlot + kLabelGap;
    const QRect textRect(left, 0, w->width() - left - 2 * kRowInset, w->height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
}

}  // namespace

WorkspaceCheckboxMenuItem::WorkspaceCheckboxMenuItem(const WorkspaceWidgetSetupItem& item, QWidget* parent)
    : QWidget(parent) {
    setFixedSize(230, 40);
    setCursor(Qt::PointingHandCursor);
    setItem(item);
}

// Also called on rows that are already shown, so it leaves hovered_ and pressed_ alone and only
// requests a repaint.
void WorkspaceCheckboxMenuItem::setItem(const WorkspaceWidgetSetupItem& item) {
    panelId_ = item.panelId;
    setObjectName(QStringLiteral("workspace-widget-setup-item:") + valueName(item.panelId));
    title_ = item.title;
    ticked_ = item.isVisible;
    setAccessibleName(title_);
    setAccessibleDescription(ticked_ ? QStringLiteral("checked") : QStringLiteral("unchecked"));
    update();
}

QColor WorkspaceCheckboxMenuItem::backgroundColor() const {
    const auto colors = WorkspaceMenuColors::from(ThemeProvider::of(this)->currentTheme());
    return pressed_ ? colors.pressed : hovered_ ? colors.hovered : colors.normal;
}

void WorkspaceCheckboxMenuItem::paintEvent(QPaintEvent*) {
    // No icon name: the check box is drawn below, over the row.
    paintRow(this, backgroundColor(), QString(), QString(), 26, title_);
    // A second painter may start here because the one in paintRow() ended when that function
    // returned; a widget can have only one active painter at a time.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 19-wide box sits in the 26-wide icon column with 3.5 on either side, so in a 40-high row
    // its corner is at (15.5, 10.5).
    const QRectF box(12 + 3.5, (height() - 26) / 2.0 + 3.5, 19, 19);
    if (ticked_) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(box, 2.5, 2.5);
        // The tick is drawn in the row's current background colour, so it looks cut out of the
        // white box, also while hovered or pressed.
        p.setPen(QPen(backgroundColor(), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF a(box.left() + 4, box.center().y() + 0.5), b(box.left() + 8, box.bottom() - 5),
            c(box.right() - 3.5, box.top() + 5);
        p.drawPolyline(QVector<QPointF>{a, b, c});
    } else {
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        // A 2-wide pen is centred on its path, so moving the path in by 1 keeps the outer edge
        // equal to that of the ticked box.
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 2.5, 2.5);
    }
}

void WorkspaceCheckboxMenuItem::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void WorkspaceCheckboxMenuItem::leaveEvent(QEvent*) {
    hovered_ = false;
    pressed_ = false;
    update();
}

void WorkspaceCheckboxMenuItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    update();
}

void WorkspaceCheckboxMenuItem::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    update();
    // The release reaches the pressed row even when the pointer has moved off it, so the position
    // check is what cancels such a click.
    if (rect().contains(event->position().toPoint())) emit tapped();
}

WorkspaceWidgetSetupMenu::WorkspaceWidgetSetupMenu(ProviderContainer& container, WorkspaceSurfaceId surfaceId,
                                                   QWidget* parent)
    : QWidget(parent), container_(container), surfaceId_(surfaceId) {
    setObjectName(QStringLiteral("workspace-widget-setup-menu"));
    setFixedSize(230, 40);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Widget Setup"));
}

// The popup is a child of the host window or has no parent, never a child of this entry, so it
// must be deleted here. If the host destroyed it first, the pointer is already null.
WorkspaceWidgetSetupMenu::~WorkspaceWidgetSetupMenu() { delete popup_.data(); }

void WorkspaceWidgetSetupMenu::openSubMenu() {
    // Drawn inside the entry's window, above what is there (the embedded window system has one
    // native window); an entry on its own opens it as a window of its own.
    QWidget* host = window() != this ? window() : nullptr;
    // Created on the first opening and reused afterwards, so its parent is the host found at that
    // time.
    if (!popup_) popup_ = new WorkspaceWidgetSetupPopup(container_, surfaceId_, host);
    // The size must be settled first, since the placement below reads the popup's width and
    // height.
    popup_->adjustSize();
    if (host) {
        // Beside the entry, as a cascading menu opens; to its left when the window ends first.
        QPoint at = mapTo(host, QPoint(width(), 0));
        // For example, an entry at x = 500 in an 800-wide host ends at 730; a 230-wide popup would
        // reach 960, so it moves to 500 - 230 = 270.
        if (at.x() + popup_->width() > host->width())
            at.setX(mapTo(host, QPoint(0, 0)).x() - popup_->width());
        // The inner max keeps the upper bound from going below 0, which std::clamp requires. A
        // popup taller than the host is placed at the top.
        at.setY(std::clamp(at.y(), 0, std::max(0, host->height() - popup_->height())));
        popup_->move(at);
    } else {
        popup_->move(mapToGlobal(QPoint(width(), 0)));
    }
    popup_->show();
    popup_->raise();
}

void WorkspaceWidgetSetupMenu::paintEvent(QPaintEvent*) {
    const auto colors = WorkspaceMenuColors::from(ThemeProvider::of(this)->currentTheme());
    paintRow(this,
             pressed_   ? colors.pressed
             : hovered_ ? colors.hovered
                        : colors.normal,
             QStringLiteral("widget_setup"), QStringLiteral("settings"), 19, QStringLiteral("Widget Setup"));
    QPainter p(this);
    p.setPen(Qt::white);
    p.setFont(AppTheme::contentWhite.font());
    p.drawText(rect().adjusted(0, 0, -12, 0), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("\u203A"));
}

void WorkspaceWidgetSetupMenu::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void WorkspaceWidgetSetupMenu::leaveEvent(QEvent*) {
    hovered_ = false;
    pressed_ = false;
    update();
}

void WorkspaceWidgetSetupMenu::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    update();
}

void WorkspaceWidgetSetupMenu::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    update();
    if (rect().contains(event->position().toPoint())) openSubMenu();
}

WorkspaceWidgetSetupPopup::WorkspaceWidgetSetupPopup(ProviderContainer& container,
                                                     WorkspaceSurfaceId surfaceId, QWidget* parent)
    : QFrame(parent), container_(container), surfaceId_(surfaceId) {
    setObjectName(QStringLiteral("workspace-widget-setup-sub-menu"));
    list_ = new QVBoxLayout(this);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(0);
    // The provider is read per surface, so popups for different surfaces list their own items. The
    // first rebuild() fills the list, as the signal covers only later changes.
    auto& items = container_.read(workspaceWidgetSetupItemsProvider, surfaceId_);
    connect(&items, &NotifierBase::changed, this, [this] { rebuild(); });
    rebuild();
}

QList<WorkspaceCheckboxMenuItem*> WorkspaceWidgetSetupPopup::rows() const {
    QList<WorkspaceCheckboxMenuItem*> out;
    for (int i = 0; i < list_->count(); ++i) {
        if (auto* row = qobject_cast<WorkspaceCheckboxMenuItem*>(list_->itemAt(i)->widget()))
            out.push_back(row);
    }
    return out;
}

void WorkspaceWidgetSetupPopup::rebuild() {
    const auto& items = container_.read(workspaceWidgetSetupItemsProvider, surfaceId_).state();
    // Rows stay bound to their panel, so the row under the pointer keeps its hover and meaning.
    std::map<WorkspacePanelId, WorkspaceCheckboxMenuItem*> byPanel;
    // Existing rows are indexed by panel before the layout is emptied. Deleting a layout item does
    // not delete its widget, so the rows survive as children of the popup and are added again in
    // the order of the items.
    for (auto* row : rows()) byPanel[row->panelId()] = row;
    while (auto* item = list_->takeAt(0)) delete item;
    for (const auto& item : items) {
        auto it = byPanel.find(item.panelId);
        WorkspaceCheckboxMenuItem* row = nullptr;
        if (it != byPanel.end()) {
            row = it->second;
            // What is still in the map after the loop belongs to panels that are no longer listed,
            // and those rows are deleted below.
            byPanel.erase(it);
            row->setItem(item);
        } else {
            row = new WorkspaceCheckboxMenuItem(item, this);
            // The lambda outlives this loop, so it captures a copy of the id, not the reference to
            // the item.
            const auto panel = item.panelId;
            connect(row, &WorkspaceCheckboxMenuItem::tapped, this, [this, panel] {
                container_.read(workspaceLayoutStateProvider, surfaceId_).toggleVisibility(panel);
            });
        }
        list_->addWidget(row);
    }
    for (auto& [panel, row] : byPanel) delete row;
    // Each row is 40 high, so the popup has to follow the row count: five rows need 200.
    adjustSize();
}

}  // namespace zv
