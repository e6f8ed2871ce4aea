/*
 * Declares a fixed-size spinner widget that keeps its own timer and angle, so its owner only has
 * to show or hide it.
 */
#pragma once

#include <QTimer>
#include <QWidget>

namespace zv {

// An indeterminate circular progress indicator.
class CircularSpinner : public QWidget {
    Q_OBJECT
public:
    explicit CircularSpinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer timer_;
    // In degrees, from 0 to 354 in steps of 6.
    int angle_ = 0;
};

}  // namespace zv
