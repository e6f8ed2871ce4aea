/*
 * Wraps plain text to a width and paints it with its lines a fixed pitch apart. Counting, sizing
 * and painting all run through one layout routine with the same font and pitch, so the height
 * given for a width fits the lines painted at that width. Nothing is kept between calls: the text
 * is laid out anew each time.
 */
#include "features/activity_log/presentation/widgets/line_height_text.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace zv {

namespace {

// Lays text out at width, one line per pitch, each line centred in its band; calls draw for every
// line when given. Answers the number of lines.
template <class Draw>
int layOut(const QString& text, const QFont& font, int width, double pitch, Draw draw) {
    QString shown = text;
    // QTextLayout breaks at the Unicode line separator but not at '\n', so without this a break in
    // the text would not start a new line.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width comes before the position because the line's height is read there; a width of
        // 0 or less counts as 1.
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, lines * pitch + (pitch - line.height()) / 2));
        ++lines;
    }
    layout.endLayout();
    draw(layout);
    return lines;
}

}  // namespace

LineHeightText::LineHeightText(const QString& text, const QFont& font, const QColor& color, double lineHeight,
                               QWidget* parent)
    : QWidget(parent), text_(text), color_(color), lineHeight_(lineHeight) {
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

double LineHeightText::linePitch() const {
    // pixelSize() is -1 for a font sized in points; the font's own height then stands in. A 12
    // pixel font at 1.25 gives a pitch of 15.
    const double size = font().pixelSize() > 0 ? font().pixelSize() : QFontMetricsF(font()).height();
    return size * lineHeight_;
}

int LineHeightText::lineCount(int width) const {
    return layOut(text_, font(), width, linePitch(), [](QTextLayout&) {});
}

int LineHeightText::heightForWidth(int width) const {
    // Rounded up so the last line keeps its full band: 3 lines at 12.5 make 37.5, so 38.
    return static_cast<int>(std::ceil(std::max(1, lineCount(width)) * linePitch()));
}

QSize LineHeightText::sizeHint() const {
    // Measures the text as one unwrapped run, so text with line breaks asks for more width than
    // its longest line.
    const int natural = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_)));
    return {natural, heightForWidth(natural)};
}

// A minimum width of 0 lets a layout narrow the text freely, while the minimum height follows the
// present width.
QSize LineHeightText::minimumSizeHint() const { return {0, heightForWidth(std::max(1, width()))}; }

void LineHeightText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(color_);
    layOut(text_, font(), width(), linePitch(),
           [&p](QTextLayout& layout) { layout.draw(&p, QPointF(0, 0)); });
}

}  // namespace zv
