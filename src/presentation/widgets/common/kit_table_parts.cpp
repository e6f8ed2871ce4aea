/*
 * Supplies the building blocks of the kit's tables: a progress bar, a label that wraps and elides,
 * flexible and fixed cells, and a viewport that scrolls sideways. The label derives everything
 * from shownLines, which its size hints, tooltip and painting share, so measured and drawn lines
 * agree. The viewport follows its table: a resize or a layout request from the table leads to
 * fitHeight, which fixes the height to the table plus a scroll bar when one is needed.
 */
#include "presentation/widgets/common/kit_table_parts.h"

#include <algorithm>

#include <QBoxLayout>
#include <QEvent>
#include <QMetaObject>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

namespace zv {

KitLinearProgressBar::KitLinearProgressBar(int thickness, QWidget* parent) : QWidget(parent) {
    setFixedHeight(thickness);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(0);
}

void KitLinearProgressBar::setValue(double fraction, const QColor& value, const QColor& track) {
    // Fractions outside the range are pulled in, so 1.2 paints a full bar and -0.5 an empty one.
    fraction_ = std::clamp(fraction, 0.0, 1.0);
    value_ = value;
    track_ = track;
    update();
}

void KitLinearProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal radius = height() / 2.0;
    p.setBrush(track_);
    p.drawRoundedRect(QRectF(rect()), radius, radius);
    if (fraction_ <= 0) return;
    p.setBrush(value_);
    p.drawRoundedRect(QRectF(0, 0, width() * fraction_, height()), radius, radius);
}

KitElidedLabel::KitElidedLabel(const QString& text, int pixelSize, bool bold, const QColor& color,
                               QWidget* parent)
    : QLabel(text, parent), color_(color) {
    setTextFormat(Qt::PlainText);
    QFont f;
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    setFont(f);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize KitElidedLabel::sizeHint() const {
    // At its full width the text fits on one line, so this normally yields 1; the extra height of
    // wrapped text comes from heightForWidth once the layout knows the real width. The lower bound
    // of 1 covers empty text, whose width of 0 gives no lines.
    const int lines = maximumLines_ > 1 ? std::max<qsizetype>(1, shownLines(fullTextWidth()).size()) : 1;
    return {fullTextWidth(), std::max(QLabel::sizeHint().height(), lines * fontMetrics().lineSpacing())};
}

int KitElidedLabel::heightForWidth(int width) const {
    const auto lines = std::max<qsizetype>(1, shownLines(width).size());
    return std::max(QLabel::minimumSizeHint().height(), int(lines) * fontMetrics().lineSpacing());
}

void KitElidedLabel::setElideMode(Qt::TextElideMode mode) {
    elideMode_ = mode;
    refreshElision();
    update();
}

void KitElidedLabel::setMaximumLines(int lines) {
    maximumLines_ = std::max(1, lines);
    // A single line keeps a fixed height, while several lines need a policy that lets the layout
    // apply heightForWidth. updateGeometry then makes the layout ask for the sizes again.
    setSizePolicy(QSizePolicy::Preferred, maximumLines_ > 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    updateGeometry();
    refreshElision();
}

int KitElidedLabel::fullTextWidth() const { return fontMetrics().horizontalAdvance(text()); }

// Fills lines greedily with whole words and gives the last allowed line all that remains, elided.
// With two lines and room for "alpha beta", the text "alpha beta gamma delta epsilon" gives "alpha
// beta" and then "gamma delta epsilon" cut to the width. A width of 0 or less gives no lines.
QStringList KitElidedLabel::shownLines(int width) const {
    const QFontMetrics metrics = fontMetrics();
    const QString full = text();
    if (width <= 0) return {};
    if (metrics.horizontalAdvance(full) <= width) return {full};
    QStringList lines;
    QString rest = full;
    while (!rest.isEmpty()) {
        // With one line allowed this holds on the first pass, so the whole text is elided without
        // any wrapping. elidedText returns the rest unchanged when it fits.
        if (int(lines.size()) == maximumLines_ - 1 || metrics.horizontalAdvance(rest) <= width) {
            lines << metrics.elidedText(rest, elideMode_, width);
            break;
        }
        // The longest run of whole words that fits; a single word too long for a line is cut.
        const QStringList words = rest.split(QLatin1Char(' '));
        QString line;
        int used = 0;
        for (int i = 0; i < words.size(); ++i) {
            const QString next = line.isEmpty() ? words.at(i) : line + QLatin1Char(' ') + words.at(i);
            if (metrics.horizontalAdvance(next) > width) break;
            line = next;
            used = i + 1;
        }
        // Not even the first word fits. Leaving here also keeps the loop finite, since rest would
        // not get shorter; words after the long one are not moved to further lines.
        if (used == 0) {
            lines << metrics.elidedText(rest, elideMode_, width);
            break;
        }
        lines << line;
        rest = words.mid(used).join(QLatin1Char(' '));
    }
    return lines;
}

void KitElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    refreshElision();
}

void KitElidedLabel::refreshElision() {
    const QStringList lines = shownLines(width());
    // Each wrap drops exactly one space, so joining the lines with a space restores the text
    // unless something was cut. Merely wrapped text therefore gets no tooltip.
    elided_ = !text().isEmpty() && lines.join(QLatin1Char(' ')) != text();
    setToolTip(elided_ ? text() : QString());
}

void KitElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(color_);
    p.setFont(font());
    const QStringList lines = shownLines(width());
    const int lineHeight = fontMetrics().lineSpacing();
    // The lines are centred as one block: two lines of 16 px in a height of 40 start at 4.
    const int top = (height() - int(lines.size()) * lineHeight) / 2;
    for (int i = 0; i < lines.size(); ++i) {
        p.drawText(QRect(0, top + i * lineHeight, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   lines.at(i));
    }
}

KitTableFlexCell::KitTableFlexCell(QWidget* content, int rightRoom, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, rightRoom, 0);
    layout->setSpacing(0);
    content->setParent(this);
    layout->addWidget(content);
}

QWidget* addKitTableFixedCell(QHBoxLayout* row, QWidget* content, int width) {
    // The cell starts with the parent of row's widget, if there is one; content then becomes a
    // child of the cell and is destroyed with it.
    auto* cell = new QWidget(row->parentWidget());
    cell->setFixedWidth(width);
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(cell);
    layout->addWidget(content, 0, Qt::AlignCenter);
    row->addWidget(cell);
    return cell;
}

KitTableViewport::KitTableViewport(int minimumTableWidth, QWidget* parent)
    : QScrollArea(parent), minimumTableWidth_(minimumTableWidth) {
    setFrameShape(QFrame::NoFrame);
    // The table stretches to the viewport when there is room and stops shrinking at its own
    // minimum, from where the horizontal bar takes over. The vertical bar can stay off because
    // fitHeight makes the area as tall as the table.
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    horizontalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px 0 0 0; }"
        "QScrollBar::handle:horizontal { background: #707C8E; border-radius: 4px; min-width: 40px; }"
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
        "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }"));
}

// Compares with the table's own minimum, not with minimumTableWidth_, which only serves as the
// preferred width in sizeHint. A table with a minimum of 900 needs the bar at a width of 700 but
// not at 900.
bool KitTableViewport::isScrollBarNeeded() const {
    return widget() && width() < widget()->minimumSizeHint().width();
}

QSize KitTableViewport::sizeHint() const {
    const int table = widget() ? widget()->sizeHint().height() : 0;
    const int bar = isScrollBarNeeded() ? horizontalScrollBar()->sizeHint().height() : 0;
    return {minimumTableWidth_, table + bar};
}

// A minimum width of 0 lets the surrounding layout make the viewport narrower than the table;
// otherwise it would never have to scroll.
QSize KitTableViewport::minimumSizeHint() const { return {0, sizeHint().height()}; }

void KitTableViewport::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    fitHeight();
}

bool KitTableViewport::eventFilter(QObject* watched, QEvent* event) {
    // QScrollArea installs itself as event filter on the widget it is given, so the table's layout
    // requests arrive here. The filter runs before the table has handled the event, so the
    // measuring is queued until its layout is up to date. With this as context the call is dropped
    // if the viewport is destroyed first.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        QMetaObject::invokeMethod(
            this, [this] { fitHeight(); }, Qt::QueuedConnection);
    }
    return QScrollArea::eventFilter(watched, event);
}

void KitTableViewport::fitHeight() {
    const int wanted = sizeHint().height();
    // setFixedHeight causes a resize that leads back here through resizeEvent; the comparison ends
    // that round once the height is right.
    if (height() != wanted) setFixedHeight(wanted);
}

}  // namespace zv
