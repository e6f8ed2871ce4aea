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

void KitElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(color_);
    p.setFont(font());
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

KitTableFlexCell::KitTableFlexCell(QWidget* content, int rightRoom, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, rightRoom, 0);
    layout->setSpacing(0);
    content->setParent(this);
    layout->addWidget(content);
}

QWidget* addKitTableFixedCell(QHBoxLayout* row, QWidget* content, int width) {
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

bool KitTableViewport::isScrollBarNeeded() const {
    return widget() && width() < widget()->minimumSizeHint().width();
}

QSize KitTableViewport::sizeHint() const {
    const int table = widget() ? widget()->sizeHint().height() : 0;
    const int bar = isScrollBarNeeded() ? horizontalScrollBar()->sizeHint().height() : 0;
    return {minimumTableWidth_, table + bar};
}

QSize KitTableViewport::minimumSizeHint() const { return {0, sizeHint().height()}; }

void KitTableViewport::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    fitHeight();
}

bool KitTableViewport::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        QMetaObject::invokeMethod(
            this, [this] { fitHeight(); }, Qt::QueuedConnection);
    }
    return QScrollArea::eventFilter(watched, event);
}

void KitTableViewport::fitHeight() {
    const int wanted = sizeHint().height();
    if (height() != wanted) setFixedHeight(wanted);
}

}  // namespace zv
