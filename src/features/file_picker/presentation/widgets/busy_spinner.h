#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace zv {

// An indeterminate progress spinner: a turning arc in one colour. Turns only while shown.
class BusySpinner : public QWidget {
    Q_OBJECT
public:
    explicit BusySpinner(int diameter = 36, QWidget* parent = nullptr);
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QColor color_{0xF5, 0x63, 0x23};
    QTimer timer_;
    int angle_ = 0;
};

}  // namespace zv
