// The pointer steps: a pointer move over a widget (showing hover-only controls), mouse-wheel turns
// and a drag, each aimed at the middle of the widget and landing on whatever is on top there.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include "tour_player.h"

namespace zv::tour {

namespace {

QWidget* pointerTarget(QWidget* window, const QString& name) {
    QList<QWidget*> candidates = window->findChildren<QWidget*>(name);
    for (QWidget* w : candidates) {
        if (w->isVisible()) return w;
    }
    return nullptr;
}

QString pointerShownText(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    return {};
}

// Whether the widget or a visible widget inside it shows the text.
bool pointerShowsText(QWidget* w, const QString& text) {
    if (pointerShownText(w).contains(text)) return true;
    for (QWidget* child : w->findChildren<QWidget*>()) {
        if (child->isVisible() && pointerShownText(child).contains(text)) return true;
    }
    return false;
}

}  // namespace

QString Player::runPointer(const Step& step) {
    QWidget* target = nullptr;
    QTest::qWaitFor([&] { return (target = pointerTarget(window_, step.target)) != nullptr; }, options_.findTimeoutMs);
    if (!target) return QStringLiteral("no visible widget \"%1\" within %2 ms").arg(step.target).arg(options_.findTimeoutMs);
    const QPoint centre = target->rect().center();
    QWidget* top = target->window();
    if (step.kind == StepKind::hover) {
        // A real pointer move through the window, a pixel to and fro so each one is a movement.
        // With a text, the pointer keeps moving until the widget shows it, as a user would.
        int nudge = 0;
        auto move = [&] {
            nudge = nudge == 0 ? 1 : 0;
            // Through the window, so the widget under the pointer gets it with its enter and leave.
            QTest::mouseMove(top->windowHandle(), target->mapTo(top, centre + QPoint(nudge, 0)));
            QTest::qWait(50);
        };
        move();
        if (!step.hasValue) return {};
        const bool shown = QTest::qWaitFor(
            [&] {
                if (pointerShowsText(target, step.value)) return true;
                move();
                QTest::qWait(200);
                return false;
            },
            options_.untilTimeoutMs);
        return shown ? QString()
                     : QStringLiteral("widget \"%1\" does not show \"%2\" under the pointer within %3 ms")
                           .arg(step.target, step.value)
                           .arg(options_.untilTimeoutMs);
    }
    QWidget* hit = top->childAt(target->mapTo(top, centre));
    if (!hit) hit = target;
    const QPoint at = hit->mapFrom(target, centre);
    if (step.kind == StepKind::wheel) {
        QWheelEvent wheel(QPointF(at), QPointF(hit->mapToGlobal(at)), QPoint(), QPoint(0, 120 * step.index), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(hit, &wheel);
    } else {
        const QStringList parts = step.value.split(u',');
        const QPoint delta(parts.value(0).toInt(), parts.value(1).toInt());
        QTest::mousePress(hit, Qt::LeftButton, Qt::NoModifier, at);
        constexpr int kDragMoves = 10;
        for (int i = 1; i <= kDragMoves; ++i) {
            QTest::mouseMove(hit, at + delta * i / kDragMoves);
            QTest::qWait(20);
        }
        QTest::mouseRelease(hit, Qt::LeftButton, Qt::NoModifier, at + delta);
    }
    QTest::qWait(200);
    return {};
}

}  // namespace zv::tour
