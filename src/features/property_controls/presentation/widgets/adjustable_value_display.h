#pragma once

#include <functional>
#include <memory>

#include <QWidget>

#include "features/property_controls/presentation/utils/control_timer.h"
#include "features/property_controls/presentation/widgets/value_display_config.h"

class QLineEdit;

namespace zv {

// The plus or minus button of the exposure-time editor: a tap, or a long press with its start and
// end. Hover and press marks only while enabled.
class AdjustButton : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> tap;
        std::function<void()> holdStart;
        std::function<void()> holdEnd;
    };

    // longPressMs < 0: the platform's press-and-hold delay.
    AdjustButton(bool plus, Actions actions, bool enabled, QColor color,
                 const ControlTimerFactory& timerFactory, int longPressMs = -1, QWidget* parent = nullptr);
    ~AdjustButton() override;

    void setLook(bool enabled, const QColor& color);
    bool isHovered() const { return hovered_; }
    bool isPressed() const { return pressed_; }
    bool isButtonEnabled() const { return enabled_; }
    // The fill for the current state.
    QColor background() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool plus_;
    Actions actions_;
    bool enabled_;
    QColor color_;
    int longPressMs_;
    std::unique_ptr<ControlTimer> longPress_;
    bool hovered_ = false;
    bool pressed_ = false;
    bool longPressActive_ = false;
};

struct AdjustableValueDisplayTimings {
    // The pause before a held button repeats, and the repeat period.
    int repeatDelayMs = 300;
    int repeatIntervalMs = 100;
    // < 0: the platform's press-and-hold delay.
    int longPressMs = -1;
};

// The exposure-time editor: the value (scaled by 10^decimals when decimals is given), plus and
// minus buttons that step once per tap and repeat while held.
class AdjustableValueDisplay : public QWidget {
    Q_OBJECT
public:
    AdjustableValueDisplay(AdjustableValueDisplayConfig config, PropertyValueCallback onValue = {},
                           const ControlTimerFactory& timerFactory = makeQtControlTimer,
                           AdjustableValueDisplayTimings timings = {}, QWidget* parent = nullptr);
    ~AdjustableValueDisplay() override;

    void setConfig(const AdjustableValueDisplayConfig& config);
    const AdjustableValueDisplayConfig& config() const { return config_; }

    QString text() const;
    bool isEditing() const { return editing_; }
    QLineEdit* field() const { return field_; }
    AdjustButton* plusButton() const { return plus_; }
    AdjustButton* minusButton() const { return minus_; }
    bool isRepeating() const;
    QColor displayColor() const { return valueDisplayColor(config_.color, config_.isEnabled); }

signals:
    // A typed entry that was not taken as typed (characters left out, clamped, refused) says so;
    // an empty text takes the last word back.
    void entryNotice(const QString& text, bool refused);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void commit();
    void leaveField();
    void adjust(int delta);
    void startHold(int direction);
    void stopHold();
    void applyLook();

    AdjustableValueDisplayConfig config_;
    PropertyValueCallback onValue_;
    AdjustableValueDisplayTimings timings_;
    QLineEdit* field_;
    AdjustButton* plus_;
    AdjustButton* minus_;
    std::unique_ptr<ControlTimer> repeatDelay_;
    std::unique_ptr<ControlTimer> repeat_;
    bool editing_ = false;
    // What the filter left out of this edit.
    QString rejected_;
};

}  // namespace zv
