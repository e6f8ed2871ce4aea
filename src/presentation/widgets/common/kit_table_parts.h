#pragma once

#include <QColor>
#include <QLabel>
#include <QScrollArea>
#include <QWidget>

class QHBoxLayout;

namespace zv {

// A thin bar filled to a fraction, in a value colour over a track colour.
class KitLinearProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit KitLinearProgressBar(int thickness, QWidget* parent = nullptr);
    void setValue(double fraction, const QColor& value, const QColor& track);
    double fraction() const { return fraction_; }
    QColor valueColor() const { return value_; }
    QColor trackColor() const { return track_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_ = 0;
    QColor value_;
    QColor track_;
};

// Plain text cut with an ellipsis when it does not fit; asks for no width of its own. A cut text
// carries the whole of it as its tooltip. With more than one line allowed it wraps at word
// boundaries first and is as tall as the lines it takes.
class KitElidedLabel : public QLabel {
    Q_OBJECT
public:
    KitElidedLabel(const QString& text, int pixelSize, bool bold, const QColor& color,
                   QWidget* parent = nullptr);
    QColor color() const { return color_; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return maximumLines_ > 1; }
    int heightForWidth(int width) const override;

    // Where the ellipsis goes: right by default; the middle keeps both ends of a name or path.
    void setElideMode(Qt::TextElideMode mode);
    void setMaximumLines(int lines);
    // Width of the whole text on one line.
    int fullTextWidth() const;
    // The lines shown at the given width, the last one cut when the text needs more.
    QStringList shownLines(int width) const;
    bool isElided() const { return elided_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshElision();

    QColor color_;
    Qt::TextElideMode elideMode_ = Qt::ElideRight;
    int maximumLines_ = 1;
    bool elided_ = false;
};

// A table cell that asks for no width of its own, so the columns share a row by their flex, yet
// never shrinks below what its content needs; keeps rightRoom pixels free on its right.
class KitTableFlexCell : public QWidget {
    Q_OBJECT
public:
    KitTableFlexCell(QWidget* content, int rightRoom, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {0, QWidget::sizeHint().height()}; }
};

// Adds a cell of a fixed width to row with content centred in it.
QWidget* addKitTableFixedCell(QHBoxLayout* row, QWidget* content, int width);

// Scrolls a table sideways when it is wider than the room; as tall as the table (and its scroll bar
// while one is needed). The table itself says how narrow it may get.
class KitTableViewport : public QScrollArea {
    Q_OBJECT
public:
    explicit KitTableViewport(int minimumTableWidth, QWidget* parent = nullptr);
    int minimumTableWidth() const { return minimumTableWidth_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool isScrollBarNeeded() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitHeight();

    int minimumTableWidth_;
};

}  // namespace zv
