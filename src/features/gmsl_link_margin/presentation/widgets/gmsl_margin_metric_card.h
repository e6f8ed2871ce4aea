#pragma once

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

#include "features/gmsl_link_margin/presentation/view_models/gmsl_margin_metric_card_view_model.h"

class QBoxLayout;
class QVBoxLayout;

namespace zv {

class GmslMarginScale;

// One line of plain text cut with an ellipsis when it does not fit.
class GmslMarginElidedLabel : public QLabel {
    Q_OBJECT
public:
    GmslMarginElidedLabel(const QString& text, int pixelSize, int weight, const QColor& color,
                          QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;
    void setPixelSize(int pixelSize);
    // The text as drawn at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

// "PASS" or "FAIL" in the verdict colour, outlined in it.
class GmslMarginStatusBadge : public QWidget {
    Q_OBJECT
public:
    explicit GmslMarginStatusBadge(bool passes, QWidget* parent = nullptr);
    QString text() const;
    QColor color() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool passes_;
};

enum class GmslMarginDetailMarkKind { dot, barChart };

// The leading mark of a detail row, centred in a 22-wide box.
class GmslMarginDetailMark : public QWidget {
    Q_OBJECT
public:
    GmslMarginDetailMark(GmslMarginDetailMarkKind kind, const QColor& color, QWidget* parent = nullptr);
    GmslMarginDetailMarkKind kind() const { return kind_; }
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GmslMarginDetailMarkKind kind_;
    QColor color_;
};

class GmslMarginDetailRow : public QWidget {
    Q_OBJECT
public:
    GmslMarginDetailRow(GmslMarginDetailMarkKind mark, const QColor& markColor, const QString& text,
                        int weight, QWidget* parent = nullptr);
    GmslMarginDetailMark* mark() const { return mark_; }
    GmslMarginElidedLabel* label() const { return label_; }

private:
    GmslMarginDetailMark* mark_;
    GmslMarginElidedLabel* label_;
};

// "Margin: <value> mV" with a dot in the verdict colour, then "Max: <max> mV".
class GmslMarginMetricDetails : public QWidget {
    Q_OBJECT
public:
    explicit GmslMarginMetricDetails(const GmslMarginMetricCardViewModel& values, QWidget* parent = nullptr);
    GmslMarginDetailRow* marginRow() const { return margin_; }
    GmslMarginDetailRow* maxRow() const { return max_; }

private:
    GmslMarginDetailRow* margin_;
    GmslMarginDetailRow* max_;
};

// One metric of a result: title and verdict over the details and the scale. Below 240 wide it
// uses the compact sizes; from 560 of content width the details stand beside the scale.
class GmslMarginMetricCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCompactBelow = 240;
    static constexpr int kDetailsBesideFrom = 560;
    static constexpr int kDetailsWidth = 220;

    GmslMarginMetricCard(GmslMarginMetricCardViewModel values, bool simulated, QWidget* parent = nullptr);

    const GmslMarginMetricCardViewModel& values() const { return values_; }
    bool isCompact() const { return compact_; }
    bool detailsBesideScale() const { return beside_; }
    GmslMarginElidedLabel* titleLabel() const { return title_; }
    GmslMarginStatusBadge* badge() const { return badge_; }
    // The "(simulated)" mark beside the badge; none for a measured result.
    QLabel* simulatedMark() const { return simulatedMark_; }
    GmslMarginMetricDetails* details() const { return details_; }
    GmslMarginScale* scale() const { return scale_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followWidth(int width);

    GmslMarginMetricCardViewModel values_;
    bool compact_ = false;
    bool beside_ = false;
    QVBoxLayout* column_;
    QBoxLayout* body_;
    GmslMarginElidedLabel* title_;
    QLabel* simulatedMark_ = nullptr;
    GmslMarginStatusBadge* badge_;
    GmslMarginMetricDetails* details_;
    GmslMarginScale* scale_;
};

}  // namespace zv
