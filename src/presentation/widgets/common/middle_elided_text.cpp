#include "presentation/widgets/common/middle_elided_text.h"

#include <QFontMetrics>

namespace zv {

QString middleElidedText(const QFontMetrics& fm, const QString& text, int width) {
    if (fm.horizontalAdvance(text) <= width) return text;
    // A trailing "(path or address)" stays whole while it has the room.
    const qsizetype open = text.lastIndexOf(QStringLiteral(" ("));
    if (open > 0 && text.endsWith(QLatin1Char(')'))) {
        const QString head = text.left(open);
        const QString tail = text.mid(open);
        const int headWidth = width - fm.horizontalAdvance(tail);
        if (headWidth >= fm.horizontalAdvance(head) ||
            headWidth >= fm.horizontalAdvance(QStringLiteral("MMMMMM")))
            return fm.elidedText(head, Qt::ElideMiddle, headWidth) + tail;
        // Too narrow for both: the name, whose end tells the cameras apart (the tooltip has all).
        return fm.elidedText(head, Qt::ElideMiddle, width);
    }
    return fm.elidedText(text, Qt::ElideMiddle, width);
}

}  // namespace zv
