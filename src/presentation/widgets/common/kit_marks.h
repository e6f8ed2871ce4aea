#pragma once

#include <functional>

#include <QWidget>

namespace zv {

// The orange radio mark of option cards. Tapping it reports a choice; it never unchecks itself.
class KitRadioMark : public QWidget {
    Q_OBJECT
public:
    explicit KitRadioMark(std::function<void()> onChosen, QWidget* parent = nullptr);
    bool isChecked() const { return checked_; }
    void setChecked(bool checked);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onChosen_;
    bool checked_ = false;
};

// The check box of settings rows: filled orange with a white check mark when checked.
class KitCheckBox : public QWidget {
    Q_OBJECT
public:
    explicit KitCheckBox(std::function<void(bool)> onChanged, QWidget* parent = nullptr);
    bool isChecked() const { return checked_; }
    void setChecked(bool checked);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void(bool)> onChanged_;
    bool checked_ = false;
};

}  // namespace zv
