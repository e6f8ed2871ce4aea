/*
 * Shows a heading and a dashed note that names the absent view, stacked at the top of the widget.
 */
#include "features/workspace_layout/presentation/widgets/workspace_placeholder_content.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zv {

WorkspacePlaceholderContent::WorkspacePlaceholderContent(const QString& title, const QString& viewName,
                                                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("workspace-placeholder:") + viewName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* heading = new QLabel(title, this);
    // Plain text keeps markup characters in the title literal instead of letting QLabel detect
    // rich text.
    heading->setTextFormat(Qt::PlainText);
    heading->setStyleSheet(QStringLiteral("color: white; font-weight: 600;"));
    auto* note =
        new QLabel(QStringLiteral("Placeholder: %1 is not part of this build yet.").arg(viewName), this);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #B0B8C4; border: 1px dashed #556069; padding: 12px;"));
    layout->addWidget(heading);
    layout->addWidget(note);
    // The stretch takes the spare height, so both labels stay at the top when the widget is taller
    // than they need.
    layout->addStretch(1);
    setMinimumHeight(110);
}

}  // namespace zv
