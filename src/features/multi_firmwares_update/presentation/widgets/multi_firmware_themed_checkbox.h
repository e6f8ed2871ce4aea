#pragma once

#include <functional>

#include <QColor>
#include <QWidget>

#include "features/multi_firmwares_update/presentation/models/multi_firmwares_update_view_model.h"

namespace zv {

struct ThemeColors;

// The check box of the batch table: orange when checked or mixed, grey when disabled, the theme's
// panel colour when unchecked; a tap reports itself and the owner passes the new value back.
class MultiFirmwareThemedCheckbox : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBoxSize = 18;

    explicit MultiFirmwareThemedCheckbox(std::function<void()> onTapped, QWidget* parent = nullptr);

    MultiFirmwareSelectionValue value() const { return value_; }
    void setValue(MultiFirmwareSelectionValue value);
    // Also sets the accessible name and state.
    void setSemantics(const QString& label);

    // The look for the current value, interaction and theme.
    QColor fillColor(const ThemeColors& theme) const;
    QColor borderColor(const ThemeColors& theme) const;
    int borderWidth() const;
    bool isPressedDown() const { return pressed_; }

    QSize sizeHint() const override { return {kBoxSize + 6, kBoxSize + 6}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::function<void()> onTapped_;
    MultiFirmwareSelectionValue value_ = MultiFirmwareSelectionValue::unchecked;
    bool pressed_ = false;
    bool hovered_ = false;
};

}  // namespace zv
