#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QWidget>

#include "features/property_controls/presentation/widgets/property_control_config.h"

namespace zv {

// One option: a ring marker, an 8-pixel gap and the label. Keeps only whether the pointer is over
// it.
class ToggleOption : public QWidget {
    Q_OBJECT
public:
    ToggleOption(QString label, bool selected, bool enabled, std::optional<double> fontSize,
                 std::function<void()> onTap, QWidget* parent = nullptr);
    void setLook(bool selected, bool enabled, std::optional<double> fontSize);

    const QString& label() const { return label_; }
    bool isSelected() const { return selected_; }
    bool isOptionEnabled() const { return enabled_; }
    bool isHovered() const { return hovered_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont labelFont() const;

    QString label_;
    bool selected_;
    bool enabled_;
    std::optional<double> fontSize_;
    std::function<void()> onTap_;
    bool hovered_ = false;
};

// A segmented row of options. The chosen mark follows the configuration only; a tap passes the
// option's index to the callback.
class ToggleButton : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<void(int index)>;

    ToggleButton(ToggleButtonConfig config, OnChanged onChanged, QWidget* parent = nullptr);
    void setConfig(ToggleButtonConfig config);
    const QList<ToggleOption*>& options() const { return options_; }
    // minWidth (120), narrower only when the window cannot hold every segment.
    int segmentWidth() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void applyWidths();

    ToggleButtonConfig config_;
    OnChanged onChanged_;
    QList<ToggleOption*> options_;
    QWidget* watchedWindow_ = nullptr;
};

}  // namespace zv
