#pragma once

#include <functional>

#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>

#include "features/recondition_tool/presentation/view_models/recondition_view_model.h"

namespace zv {

// The recondition screen's one large round button; its look, label and animation follow the
// configuration. Only the ready and waiting states take presses. Its text is the state's label.
// Given less than its full side (a short window), it draws everything scaled down to fit.
class CircularButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kDiameter = 320;
    static constexpr int kGrowthMargin = 18;  // room for the heartbeat and hover growth
    static constexpr int kFullSide = kDiameter + 2 * kGrowthMargin;
    static constexpr int kHeartbeatMs = 1800;
    static constexpr int kRetryFadeMs = 200;

    struct DiscColors {
        QColor outerBackground;
        QColor outerBorder;
        QColor innerBackground;
        QColor innerBorder;
        friend bool operator==(const DiscColors&, const DiscColors&) = default;
    };

    CircularButton(CircularButtonConfig config, std::function<void()> onPressed, QWidget* parent = nullptr);

    void setConfig(const CircularButtonConfig& config);
    const CircularButtonConfig& config() const { return config_; }

    bool isHoveredActive() const { return hovering_ && config_.isActive(); }
    bool isHeartbeatRunning() const { return heartbeat_.state() == QAbstractAnimation::Running; }
    // The double beat at the animation's current point; 0 outside reconnection.
    double heartbeatValue() const;
    // Heartbeat scale times hover scale.
    double discScale() const;
    double retryOverlayOpacity() const { return retryOpacity_; }
    int labelPixelSize() const;
    QColor labelColor() const;
    QString shownLabel() const { return config_.displayLabel(hovering_); }
    std::optional<QString> shownTip() const { return config_.displayTip(hovering_); }
    // Side of the square it takes, at most kFullSide; below that it is drawn scaled down.
    void setSide(int side);
    double fitScale() const { return double(width()) / kFullSide; }
    DiscColors currentDiscColors() const { return discColors(config_, isHoveredActive(), heartbeatValue()); }

    // Two beats per period: up and down over 0-0.5, a pause, a second beat over 0.62-0.88.
    static double heartbeatCurve(double t);
    static DiscColors discColors(const CircularButtonConfig& config, bool hoveredActive, double beat);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void followState(std::optional<CircularButtonState> previous);
    void fadeRetryOverlay();
    void refreshCursorAndName();

    CircularButtonConfig config_;
    std::function<void()> onPressed_;
    bool hovering_ = false;
    bool pressedInside_ = false;
    QVariantAnimation heartbeat_;
    QVariantAnimation retryFade_;
    double retryOpacity_ = 0;
};

}  // namespace zv
