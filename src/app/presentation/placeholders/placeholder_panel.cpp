#include "app/presentation/placeholders/placeholder_panel.h"

#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace zv {

PlaceholderPanel::PlaceholderPanel(const QString& what, const QString& note, QWidget* parent)
    : QWidget(parent) {
    QString slug = what.toLower();
    // Each run of other characters becomes one hyphen, and a hyphen at either end is then dropped:
    // "Graph View (beta)" turns into "graph-view-beta-" and ends as "placeholder-graph-view-beta".
    slug.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    setObjectName(QStringLiteral("placeholder-") + slug.remove(QRegularExpression(QStringLiteral("^-|-$"))));
    // A QWidget subclass does not paint a style sheet background or border without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#%1 { border: 2px dashed rgba(255,255,255,0.35); border-radius: 8px;"
                                 " background: rgba(36,36,36,0.15); } QLabel { color: white; }")
                      .arg(objectName()));
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(QStringLiteral("PLACEHOLDER: ") + what, this);
    // Plain text keeps Qt from reading markup in the given strings.
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    f.setPixelSize(18);
    f.setBold(true);
    title->setFont(f);
    auto* body = new QLabel(note, this);
    body->setTextFormat(Qt::PlainText);
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(body);
}

PassThroughListenerPlaceholder::PassThroughListenerPlaceholder(const QString& name, QWidget* child,
                                                               QWidget* parent)
    : QWidget(parent) {
    setObjectName(name);
    setProperty("placeholder", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Adding the child to the layout also makes this wrapper its parent; a null child leaves the
    // wrapper empty.
    if (child) layout->addWidget(child);
}

}  // namespace zv
