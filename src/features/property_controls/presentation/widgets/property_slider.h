#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "features/property_controls/presentation/widgets/property_control_config.h"

class QLabel;

namespace zv {

// Shared geometry of the slider tracks: 16-pixel thumbs whose centres run from one end of the
// track to the other.
struct SliderGeometry {
    static constexpr int kThumbDiameter = 16;
    double min = 0;
    double max = 0;
    double step = 1;
    int width = 0;

    // The x of a value's thumb centre.
    double xFor(double value) const;
    // The value at x, snapped to the step grid from min and kept within [min, max].
    double valueAt(double x) const;
};

// The draggable bar of a PropertySlider.
class SliderBar : public QWidget {
    Q_OBJECT
public:
    SliderBar(const SliderConfig& config, std::function<void(double)> onPosition, QWidget* parent = nullptr);
    void setConfig(const SliderConfig& config);
    SliderGeometry geometry() const { return {config_.min, config_.max, config_.step, width()}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void report(double x);

    SliderConfig config_;
    std::function<void(double)> onPosition_;
    bool dragging_ = false;
    std::optional<double> lastReported_;
};

// A single slider, 280 wide, with optional range labels below. It keeps no value: it shows the
// configuration's and passes every reported position, rounded, to the callback.
class PropertySlider : public QWidget {
    Q_OBJECT
public:
    PropertySlider(const SliderConfig& config, PropertyValueCallback onValue, bool showRangeLabels,
                   QWidget* parent = nullptr);
    void setConfig(const SliderConfig& config, bool showRangeLabels);
    SliderBar* bar() const { return bar_; }
    // The range label texts, left to right.
    QStringList rangeLabelTexts() const;

private:
    void rebuildLabels();

    SliderConfig config_;
    bool showRangeLabels_;
    PropertyValueCallback onValue_;
    SliderBar* bar_;
    QWidget* labels_;
};

// A two-thumb slider, 210 wide. A report writes at most one property, the lower one first, each
// end clamped to its own property's range.
class PropertyRangeSlider : public QWidget {
    Q_OBJECT
public:
    PropertyRangeSlider(const RangeSliderConfig& config, PropertyRangeCallback onRange,
                        QWidget* parent = nullptr);
    void setConfig(const RangeSliderConfig& config);
    const RangeSliderConfig& config() const { return config_; }
    SliderGeometry geometry() const;
    QWidget* bar() const { return bar_; }

    // Applies one reported pair of positions.
    void reportPositions(double start, double end);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintBar();

    RangeSliderConfig config_;
    PropertyRangeCallback onRange_;
    QWidget* bar_;
    // 0 lower, 1 upper, none when not dragging.
    std::optional<int> dragging_;
};

}  // namespace zv
