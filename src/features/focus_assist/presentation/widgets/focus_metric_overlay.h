#pragma once

#include <memory>

#include <QColor>
#include <QRectF>
#include <QWidget>

#include "features/focus_assist/domain/entities/focus_assist_entities.h"

namespace zv {

class FocusMonitorNotifier;
class ProviderContainer;

// The colour and texts of the compact metric panel for one monitor state.
struct FocusMetricPanelContent {
    enum class Kind { error, measuring, result };
    Kind kind = Kind::measuring;
    QColor accent;
    // error: the error text; result: the percent with no decimals.
    QString headline;
    // result: "<short label> <raw score, one decimal>" and "Peak <peak, one decimal>".
    QString detail;
    QString peak;
    FocusMetricTrend trend = FocusMetricTrend::unknown;
    // For assistive technology.
    QString accessibleLabel;

    static FocusMetricPanelContent of(const FocusMonitorState& state);
};

// Over the displayed picture: the measured region's outline (centre mode) and the metric panel in
// the top right corner. Nothing while focus assist is off; it never takes a pointer event.
class FocusMetricOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr double kPanelWidth = 168;
    static constexpr double kPanelMargin = 8;

    explicit FocusMetricOverlay(ProviderContainer& container, QWidget* parent = nullptr);

    // The region's outline in this widget's coordinates; empty when none is drawn.
    QRectF roiOutlineRect() const;
    // Empty while off.
    QRectF panelRect() const;
    FocusMetricPanelContent panelContent() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double panelHeight(const FocusMetricPanelContent& content) const;
    void paintPanel(QPainter& p, const QRectF& box, const FocusMetricPanelContent& content) const;

    FocusMonitorNotifier& monitor_;
};

}  // namespace zv
