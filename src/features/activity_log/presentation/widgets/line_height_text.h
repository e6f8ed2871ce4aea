#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

namespace zv {

// Plain text wrapped at word boundaries whose lines stand a fixed multiple of the font's pixel size
// apart (QLabel only knows the font's own line spacing).
class LineHeightText : public QWidget {
    Q_OBJECT
public:
    LineHeightText(const QString& text, const QFont& font, const QColor& color, double lineHeight,
                   QWidget* parent = nullptr);

    QString text() const { return text_; }
    // Distance between two lines' tops, in pixels.
    double linePitch() const;
    int lineCount(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor color_;
    double lineHeight_;
};

}  // namespace zv
