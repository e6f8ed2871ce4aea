/*
 * Paints one named glyph in a fixed square through KitIcon::paintGlyph.
 */
#include "presentation/widgets/common/kit_glyph_view.h"

#include <QPainter>

#include "presentation/widgets/common/kit_icon.h"

namespace zv {

KitGlyphView::KitGlyphView(QString glyph, QColor color, int size, QWidget* parent)
    : QWidget(parent), glyph_(std::move(glyph)), color_(color) {
    setFixedSize(size, size);
}

void KitGlyphView::setColor(const QColor& color) {
    color_ = color;
    // A new colour leaves the size alone, so a repaint is enough.
    update();
}

void KitGlyphView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    KitIcon::paintGlyph(p, rect(), glyph_, color_);
}

}  // namespace zv
