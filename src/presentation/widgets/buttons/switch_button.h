#pragma once

#include <functional>

#include <QWidget>

#include "presentation/theme/theme_colors.h"

class QLabel;

namespace zv {

struct SwitchButtonConfig {
    // On.
    bool value = false;
    bool isEnabled = true;
    // Its accent colours paint the on state.
    ThemeColors colors{};

    friend bool operator==(const SwitchButtonConfig&, const SwitchButtonConfig&) = default;
};

// The track and knob of a SwitchButton.
class SwitchTrack : public QWidget {
    Q_OBJECT
public:
    explicit SwitchTrack(std::function<void()> onTap, QWidget* parent = nullptr);
    void setConfig(const SwitchButtonConfig& config);
    QSize sizeHint() const override { return {46, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    SwitchButtonConfig config_;
    std::function<void()> onTap_;
};

// A labelled two-position switch. It always shows the configuration's value: a tap passes the
// other position to the callback, and the knob moves when a configuration with it arrives.
class SwitchButton : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<void(bool on)>;

    SwitchButton(SwitchButtonConfig config, OnChanged onChanged, const QString& leftLabel,
                 const QString& rightLabel, QWidget* parent = nullptr);

    void setConfig(SwitchButtonConfig config);
    const SwitchButtonConfig& config() const { return config_; }
    SwitchTrack* track() const { return track_; }
    QLabel* leftLabel() const { return left_; }
    QLabel* rightLabel() const { return right_; }

private:
    void applyLook();

    SwitchButtonConfig config_;
    OnChanged onChanged_;
    QLabel* left_;
    SwitchTrack* track_;
    QLabel* right_;
};

}  // namespace zv
