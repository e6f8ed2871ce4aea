/*
 * Converts a text style into either a QFont or a style sheet fragment, and defines the shared
 * styles.
 */
#include "presentation/theme/theme.h"

namespace zv {

QFont TextStyle::font() const {
    QFont f(QString::fromLatin1(AppTheme::fontFamily));
    f.setPixelSize(size);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

QString TextStyle::styleSheet() const {
    // The #RRGGBB form of name() drops alpha, so a translucent colour is written as rgba instead:
    // disabledWhite would give rgba(255, 255, 255, 77).
    return QStringLiteral("font-family: %1; font-size: %2px; font-weight: %3; color: %4;")
        .arg(QString::fromLatin1(AppTheme::fontFamily))
        .arg(size)
        .arg(weight)
        .arg(color.alpha() == 255 ? color.name()
                                  : QStringLiteral("rgba(%1, %2, %3, %4)")
                                        .arg(color.red())
                                        .arg(color.green())
                                        .arg(color.blue())
                                        .arg(color.alpha()));
}

const TextStyle AppTheme::contentStyle{15, 500, QColor(0xB5, 0xCC, 0xD8)};
// Must stay below contentStyle: statics in one file are initialised top to bottom, and this one
// copies its size and weight.
const TextStyle AppTheme::contentWhite = AppTheme::contentStyle.withColor(Qt::white);
const TextStyle AppTheme::headerStyle{17, 700, QColor(0xB5, 0xCC, 0xD8)};
const TextStyle AppTheme::subheaderStyle{16, 600, QColor(0x00, 0x3A, 0x66)};
const QColor AppTheme::disabledWhite{255, 255, 255, 77};

}  // namespace zv
