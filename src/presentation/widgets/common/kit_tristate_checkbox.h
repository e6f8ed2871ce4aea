#pragma once

#include <functional>

#include <QColor>
#include <QWidget>

namespace zv {

enum class KitCheckValue { unchecked, mixed, checked };

// The check box of the batch tables: a square box with a white tick (checked) or bar (mixed). A tap
// only reports itself; the owner passes the new value back. Subclasses give the colours.
class KitTristateCheckbox : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBoxSize = 18;

    explicit KitTristateCheckbox(std::function<void()> onTapped, QWidget* parent = nullptr);

    KitCheckValue value() const { return value_; }
    void setValue(KitCheckValue value);
    // Also sets the accessible name and state.
    void setSemantics(const QString& label);

    bool isPressedDown() const { return pressed_; }
    bool isHovered() const { return hovered_; }

    QSize sizeHint() const override { return {kBoxSize + 6, kBoxSize + 6}; }

protected:
    // The look for the current value and interaction.
    virtual QColor currentFillColor() const = 0;
    virtual QColor currentBorderColor() const = 0;
    virtual int currentBorderWidth() const = 0;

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
    KitCheckValue value_ = KitCheckValue::unchecked;
    bool pressed_ = false;
    bool hovered_ = false;
};

}  // namespace zv
