#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include "presentation/theme/theme_colors.h"

namespace zv {

class FocusMonitorNotifier;
class ProviderContainer;
class SwitchButton;

// A row of equal segments of which one is selected; tapping another calls back with its index.
class FocusSegmentedControl : public QWidget {
    Q_OBJECT
public:
    FocusSegmentedControl(QStringList labels, std::function<void(int)> onSelected, QWidget* parent = nullptr);

    void setSelectedIndex(int index);
    int selectedIndex() const { return selected_; }
    void setAccent(const QColor& accent);
    QStringList labels() const { return labels_; }
    // Segment i in this widget's coordinates.
    QRectF segmentRect(int index) const;
    QSize sizeHint() const override { return {240, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QStringList labels_;
    std::function<void(int)> onSelected_;
    int selected_ = 0;
    QColor accent_;
    std::vector<QWidget*> segmentButtons_;
};

// Focus assist's settings: the switch, the algorithm and the region. It follows the monitor.
class FocusAssistPopover : public QWidget {
    Q_OBJECT
public:
    static constexpr double kWidth = 280;

    explicit FocusAssistPopover(ProviderContainer& container, QWidget* parent = nullptr);

    // The popover's top-left corner in overlay coordinates for a button's rectangle there: centred
    // under the button, kept 8 from every edge of the overlay.
    static QPointF placement(const QRectF& button, const QSizeF& overlay);

    SwitchButton* enableSwitch() const { return switch_; }
    FocusSegmentedControl* algorithms() const { return algorithms_; }
    FocusSegmentedControl* regions() const { return regions_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    FocusMonitorNotifier& monitor_;
    SwitchButton* switch_ = nullptr;
    FocusSegmentedControl* algorithms_ = nullptr;
    FocusSegmentedControl* regions_ = nullptr;
    ThemeColors colors_{};
    QColor surface_;
    QColor border_;
};

}  // namespace zv
