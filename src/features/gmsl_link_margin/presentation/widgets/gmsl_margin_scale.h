#pragma once

#include <QSizeF>
#include <QString>
#include <QWidget>

class QPainter;

namespace zv {

// Where the parts of a scale go for a given width. Pure, so the placement rules can be checked
// without drawing.
struct GmslMarginScaleGeometry {
    static constexpr int kHeight = 112;
    static constexpr int kCompactHeight = 96;
    static constexpr int kBarTop = 50;
    static constexpr int kCompactBarTop = 42;
    static constexpr int kAxisTop = 90;
    static constexpr int kCompactAxisTop = 78;
    static constexpr int kBarHeight = 34;
    static constexpr int kLabelMaxWidth = 180;
    static constexpr int kLabelHeight = 40;
    static constexpr int kMarkerWidth = 2;
    // The marker stands out this far above the bar and ends at its bottom.
    static constexpr int kMarkerRise = 12;
    static constexpr int kMarkerHeight = kMarkerRise + kBarHeight;

    double width = 0;
    // value / max and threshold / max, each clamped to 0..1 (0 when max is below 1).
    double ratio = 0;
    double thresholdRatio = 0;
    double fillWidth = 0;
    double rightInset = 0;
    double markerX = 0;
    double labelWidth = 0;
    double labelLeft = 0;
    int height = kHeight;
    int barTop = kBarTop;
    int axisTop = kAxisTop;

    bool isFull() const { return ratio >= 1.0; }
    bool showsBarLabel() const { return fillWidth > 0; }

    static GmslMarginScaleGeometry compute(int value, int max, int threshold, double width, bool compact);
};

// The dashed line of the minimum required margin along the left edge of its area.
class GmslMarginMinimumRequiredMarginPainter {
public:
    static constexpr double kDash = 5;
    static constexpr double kGap = 3;
    static constexpr double kStroke = 2;
    static void paint(QPainter& painter, const QSizeF& size);
};

// "Recommended Min." over the threshold in mV, centred, in the marker's colour.
class GmslMarginThresholdLabel : public QWidget {
    Q_OBJECT
public:
    GmslMarginThresholdLabel(int threshold, QWidget* parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int threshold_;
};

// The empty track with the measured margin filled from the left and, above 0, its value in white.
class GmslMarginTrackBar : public QWidget {
    Q_OBJECT
public:
    GmslMarginTrackBar(int value, int max, bool passes, QWidget* parent = nullptr);
    // The value label drawn over the fill; empty when there is no fill.
    QString barLabelText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GmslMarginScaleGeometry scaleGeometry() const;

    int value_;
    int max_;
    bool passes_;
};

class GmslMarginThresholdMarker : public QWidget {
    Q_OBJECT
public:
    explicit GmslMarginThresholdMarker(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// "0 mV" at the left end and the maximum at the right end.
class GmslMarginAxisLabels : public QWidget {
    Q_OBJECT
public:
    GmslMarginAxisLabels(int max, QWidget* parent = nullptr);
    QString leftText() const { return QStringLiteral("0 mV"); }
    QString rightText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int max_;
};

// The horizontal scale of one metric: threshold label, track with the fill, dashed marker and axis.
class GmslMarginScale : public QWidget {
    Q_OBJECT
public:
    GmslMarginScale(int value, int max, int threshold, bool passes, bool compact, QWidget* parent = nullptr);

    bool isCompact() const { return compact_; }
    void setCompact(bool compact);
    GmslMarginScaleGeometry scaleGeometry() const;

    GmslMarginThresholdLabel* thresholdLabel() const { return label_; }
    GmslMarginTrackBar* trackBar() const { return track_; }
    GmslMarginThresholdMarker* marker() const { return marker_; }
    GmslMarginAxisLabels* axisLabels() const { return axis_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeParts();

    int value_;
    int max_;
    int threshold_;
    bool compact_;
    GmslMarginThresholdLabel* label_;
    GmslMarginTrackBar* track_;
    GmslMarginThresholdMarker* marker_;
    GmslMarginAxisLabels* axis_;
};

}  // namespace zv
