/*
 * Keeps a current value and a target, and feeds each step of a cubic in-out animation to a
 * callback given at construction. The callback already runs once inside the constructor, so
 * whatever it touches must exist by then. A new target stops the running animation and starts
 * again from the value held.
 */
#pragma once

#include <functional>

#include <QEasingCurve>
#include <QObject>
#include <QVariantAnimation>

namespace zv {

// Eases a number (a height or a fraction) towards a target; a zero duration jumps at once.
class WorkspaceHeightAnimator : public QObject {
    Q_OBJECT
public:
    WorkspaceHeightAnimator(double initial, std::function<void(double)> apply, QObject* parent)
        : QObject(parent), value_(initial), target_(initial), apply_(std::move(apply)) {
        animation_.setEasingCurve(QEasingCurve::InOutCubic);
        connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            value_ = v.toDouble();
            apply_(value_);
        });
        apply_(value_);
    }

    void animateTo(double target, int durationMs) {
        // Repeating the target of a running animation must not restart its clock; at rest the call
        // is dropped only once the value has arrived.
        if (target == target_ && (animation_.state() == QAbstractAnimation::Running || value_ == target))
            return;
        target_ = target;
        animation_.stop();
        if (durationMs <= 0 || value_ == target) {
            value_ = target;
            apply_(value_);
            return;
        }
        animation_.setDuration(durationMs);
        animation_.setStartValue(value_);
        animation_.setEndValue(target);
        animation_.start();
    }
    double value() const { return value_; }
    double target() const { return target_; }

private:
    double value_;
    double target_;
    std::function<void(double)> apply_;
    QVariantAnimation animation_;
};

}  // namespace zv
