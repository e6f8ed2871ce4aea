/*
 * Lays a panel's header out as two nested rows: the outer one holds the title bar, the header
 * actions and the collapse toggle, the inner one sits in the title bar and holds the label and the
 * header info. A click on the toggle only emits collapseToggled(); collapsed_ stays as it is until
 * setCollapsed() is called. Title and collapsed state both end in updateToggle(), which derives
 * the button's look and accessible name from them.
 */
#include "features/workspace_layout/presentation/widgets/workspace_panel_header.h"

#include <QHBoxLayout>
#include <QLabel>

#include "features/workspace_layout/presentation/widgets/workspace_layout_keys.h"
#include "presentation/theme/theme.h"
#include "presentation/widgets/buttons/shared/button_factory.h"

namespace zv {

WorkspacePanelHeader::WorkspacePanelHeader(WorkspacePanelId panelId, QWidget* headerInfo,
                                           QWidget* headerActions, QWidget* parent)
    : QWidget(parent), panelId_(panelId) {
    setObjectName(WorkspaceLayoutKeys::panelHeader(panelId));
    setFixedHeight(55);
    // A QWidget subclass paints no style sheet background without this attribute, so the colour
    // from setColors() would not show.
    setAttribute(Qt::WA_StyledBackground);

    auto* row = new QHBoxLayout(this);
    row_ = row;
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(4);

    titleBar_ = new QWidget(this);
    titleBar_->setObjectName(QStringLiteral("workspace-panel-title-bar"));
    auto* titleRow = new QHBoxLayout(titleBar_);
    titleRow_ = titleRow;
    titleRow->setContentsMargins(16, 0, 0, 0);
    titleRow->setSpacing(8);
    titleLabel_ = new QLabel(titleBar_);
    titleLabel_->setTextFormat(Qt::PlainText);
    titleLabel_->setFont(AppTheme::headerStyle.font());
    titleLabel_->setStyleSheet(AppTheme::headerStyle.styleSheet());
    titleRow->addWidget(titleLabel_);
    titleRow->addStretch(1);
    row->addWidget(titleBar_, 1);
    // Runs before the toggle is added, and later calls insert at index 1 too, so the actions stay
    // between title bar and toggle.
    setExtras(headerInfo, headerActions);

    ButtonSvgToggleOptions options;
    options.iconSize = 30;
    toggle_ = ButtonFactory::createSvgToggleButton(
        false, QStringLiteral("open_normal"), [this](bool) { emit collapseToggled(); },
        QStringLiteral("open_selected"), options, this);
    toggle_->setObjectName(WorkspaceLayoutKeys::panelToggle(panelId));
    row->addWidget(toggle_);
    updateToggle();
}

void WorkspacePanelHeader::setExtras(QWidget* headerInfo, QWidget* headerActions) {
    // The old widgets are deleted before the new ones are stored, so callers must pass new widgets
    // or null. A widget already destroyed elsewhere reads as null here, and deleting null does
    // nothing.
    delete info_.data();
    delete actions_.data();
    info_ = headerInfo;
    actions_ = headerActions;
    // Info right after the title, actions right after the title bar (left of the toggle).
    if (info_) titleRow_->insertWidget(1, info_);
    if (actions_) row_->insertWidget(1, actions_);
}

void WorkspacePanelHeader::setTitle(const QString& title) {
    title_ = title;
    titleLabel_->setText(title);
    updateToggle();
}

void WorkspacePanelHeader::setCollapsed(bool collapsed) {
    collapsed_ = collapsed;
    updateToggle();
}

void WorkspacePanelHeader::setColors(const ThemeColors& colors) {
    // Style sheets write the namespace separator as "--". Naming the class keeps the background
    // off the child widgets, and HexArgb keeps the colour's alpha.
    setStyleSheet(QStringLiteral("zv--WorkspacePanelHeader { background: %1; }")
                      .arg(colors.titleBarColor().name(QColor::HexArgb)));
}

void WorkspacePanelHeader::updateToggle() {
    // Selected (the "open_selected" asset) while the panel is collapsed.
    auto params = toggle_->params();
    params.isSelected = collapsed_;
    toggle_->setParams(params);
    toggle_->setAccessibleName((collapsed_ ? QStringLiteral("Expand ") : QStringLiteral("Collapse ")) +
                               title_);
}

}  // namespace zv
