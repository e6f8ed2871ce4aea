/*
 * Builds a QLabel whose font and colour both come from AppTheme::contentStyle.
 */
#include "presentation/widgets/common/content_label.h"

#include <QLabel>

#include "presentation/theme/theme.h"

namespace zv {

QLabel* createContentLabel(const QString& text, QWidget* parent, const char* objectName) {
    auto* label = new QLabel(text, parent);
    if (objectName) label->setObjectName(QString::fromLatin1(objectName));
    // Without this QLabel guesses the format and would render text that looks like HTML as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppTheme::contentStyle.font());
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                             .arg(AppTheme::contentStyle.color.name(QColor::HexArgb)));
    return label;
}

}  // namespace zv
