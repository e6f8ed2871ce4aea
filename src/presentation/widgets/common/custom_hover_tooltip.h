#pragma once

#include <optional>

#include <QColor>
#include <QLabel>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

class QTimer;

namespace zv {

enum class CustomHoverTooltipPlacement { right, belowStart, belowCenter, belowEnd };

struct CustomHoverTooltipParams {
    QString message;
    QWidget* child = nullptr;  // absent: an info icon of iconSize in iconColor
    int iconSize = 30;
    QColor iconColor = QColor(0xF5, 0x63, 0x23);
    QPointF tooltipOffset;
    std::optional<QColor> backgroundColor;  // the theme's button colour when absent
    CustomHoverTooltipPlacement placement = CustomHoverTooltipPlacement::right;
    int waitDurationMs = 0;  // 0 shows at once
};

// A bubble drawn over the whole window while the pointer rests on a control. The bubble never
// takes the hover from the control and never leaves the window.
class CustomHoverTooltip : public QWidget {
    Q_OBJECT
public:
    explicit CustomHoverTooltip(CustomHoverTooltipParams params, QWidget* parent = nullptr);
    ~CustomHoverTooltip() override;

    // child itself when show is false or the message is absent or blank; otherwise a tooltip
    // around child with the trimmed message, no wait and the default colours.
    static QWidget* maybe(QWidget* child, bool show, const std::optional<QString>& message,
                          CustomHoverTooltipPlacement placement = CustomHoverTooltipPlacement::right,
                          QPointF tooltipOffset = QPointF(10, -4));

    // Top-left of the bubble in overlay coordinates, kept inside the overlay.
    static QPointF bubblePosition(const QRectF& anchor, const QSizeF& bubble, const QSizeF& overlay,
                                  CustomHoverTooltipPlacement placement, const QPointF& offset);

    const CustomHoverTooltipParams& params() const { return params_; }
    // A control whose meaning follows its state (edit, then save) says so; a shown bubble follows.
    void setMessage(const QString& message);
    QWidget* child() const { return child_; }
    QColor resolvedBackground() const { return background_; }
    bool isBubbleShown() const { return bubble_ != nullptr; }
    bool isShowPending() const;
    QLabel* bubble() const { return bubble_; }

    // Pointer entry and exit, also usable by owners that track the pointer themselves.
    void scheduleShowTooltip();
    void hideTooltip();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void showTooltip();

    CustomHoverTooltipParams params_;
    QWidget* child_ = nullptr;
    QColor background_;
    QTimer* timer_ = nullptr;
    QPointer<QLabel> bubble_;
};

}  // namespace zv
