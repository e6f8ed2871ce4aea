#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace zv {

// A square view of one kit glyph in one colour (headings, cards, placeholders).
class KitGlyphView : public QWidget {
public:
    KitGlyphView(QString glyph, QColor color, int size, QWidget* parent = nullptr);
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString glyph_;
    QColor color_;
};

}  // namespace zv
