/*
 * Builds a translucent white, dashed text label to fill the place of a logo.
 */
#include "presentation/widgets/common/placeholder_logo.h"

#include <QLabel>

namespace zv {

QWidget* createPlaceholderLogo(QWidget* parent) {
    auto* logo = new QLabel(QStringLiteral("LOGO (placeholder)"), parent);
    logo->setObjectName(QStringLiteral("placeholder-logo"));
    logo->setTextFormat(Qt::PlainText);
    logo->setStyleSheet(
        QStringLiteral("color: rgba(255,255,255,0.6); border: 1px dashed rgba(255,255,255,0.4);"
                       " padding: 4px 8px;"));
    // Takes the size of its text at once, so it can be placed without a layout.
    logo->adjustSize();
    return logo;
}

}  // namespace zv
