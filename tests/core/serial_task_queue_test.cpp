/*
 * Checks that a queue of coroutine steps runs them one at a time, in order. The steps write to a
 * shared log as they begin and end, and gates hold chosen steps suspended so that the log can be
 * read in between. Each step's result is turned into text, which lets a failure be compared like
 * any other outcome.
 */
#include "core/async/serial_task_queue.h"

#include <stdexcept>

#include <QStringList>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

#include "support/test_support.h"

namespace zv::test {
namespace {

// A one-way gate for a step to wait at. The flag remembers the release, since a signal emitted
// before anyone waits would be lost.
class QueueGate : public QObject {
    Q_OBJECT
public:
    bool open = false;
    void release() {
        // Set before the signal, so that code resumed by it already finds the gate open.
        open = true;
        emit released();
    }
signals:
    void released();
};

// The name is taken by value because the coroutine outlives the call that started it; the log and
// the gate are only pointed to and must outlive the step.
QCoro::Task<void> queuedStep(QStringList* log, QString name, QueueGate* gate, bool fail) {
    *log << name + " begins";
    if (gate && !gate->open) {
        auto released = qCoro(gate, &QueueGate::released);
        co_await std::move(released);
    }
    // Thrown after the first log entry, so a failed step shows as begun but not ended.
    if (fail) throw std::runtime_error("step failed");
    *log << name + " ends";
}

QCoro::Task<QString> outcomeOf(QCoro::Task<void> task) {
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QStringLiteral("done");
}

TEST(SerialTaskQueueTest, StepsRunOneAfterAnotherAndAFailureStaysWithItsOwnStep) {
    SerialTaskQueue queue;
    QStringList log;
    QueueGate gate;
    QueueGate lateGate;

    // The queue gets a callable, not a task: a QCoro task starts running as soon as it is created,
    // so the step may be created only when its turn comes.
    auto first = outcomeOf(queue.run([&] { return queuedStep(&log, "first", &gate, false); }));
    auto second = outcomeOf(queue.run([&] { return queuedStep(&log, "second", nullptr, true); }));
    auto third = outcomeOf(queue.run([&] { return queuedStep(&log, "third", &lateGate, false); }));
    settle();
    EXPECT_EQ(log, QStringList({"first begins"})) << "the others wait for the first";
    EXPECT_TRUE(queue.isBusy());

    gate.release();
    EXPECT_EQ(await(std::move(first)), "done");
    // The exception reaches the failing step's own caller, and the third step begins all the same.
    EXPECT_EQ(await(std::move(second)), "step failed");
    settle();
    EXPECT_EQ(log, QStringList({"first begins", "first ends", "second begins", "third begins"}));

    // A step queued while the third runs still waits for it.
    auto fourth = outcomeOf(queue.run([&] { return queuedStep(&log, "fourth", nullptr, false); }));
    settle();
    EXPECT_FALSE(log.contains("fourth begins"));
    lateGate.release();
    EXPECT_EQ(await(std::move(third)), "done");
    EXPECT_EQ(await(std::move(fourth)), "done");
    // The first four entries were checked above, so only what came after them is compared.
    EXPECT_EQ(log.mid(4), QStringList({"third ends", "fourth begins", "fourth ends"}));
    EXPECT_FALSE(queue.isBusy());
}

TEST(SerialTaskQueueTest, AQueueGoneBeforeItsWaitingStepsFailsThemAndTheRunningStepGoesOn) {
    auto queue = std::make_unique<SerialTaskQueue>();
    QStringList log;
    QueueGate gate;
    auto first = outcomeOf(queue->run([&] { return queuedStep(&log, "first", &gate, false); }));
    auto second = outcomeOf(queue->run([&] { return queuedStep(&log, "second", nullptr, false); }));
    // Dropped as a fire-and-forget caller does; the share it holds shows whether its frame ended.
    auto held = std::make_shared<int>(0);
    // The callable takes over the only strong share, so this expires once the queued call has let
    // go of its callable.
    const std::weak_ptr<int> droppedFrame = held;
    (void)queue->run([&log, held = std::move(held)] { return queuedStep(&log, "third", nullptr, false); });
    settle();

    // At this point the first step is suspended at its gate and the other two have not begun.
    queue.reset();
    EXPECT_EQ(await(std::move(second), 2000), "The step queue was disposed before the step ran.");
    settle();
    EXPECT_TRUE(droppedFrame.expired()) << "a waiting step left suspended for ever";
    gate.release();
    EXPECT_EQ(await(std::move(first), 2000), "done");
    EXPECT_EQ(log, QStringList({"first begins", "first ends"}));
}

}  // namespace
}  // namespace zv::test

#include "serial_task_queue_test.moc"
