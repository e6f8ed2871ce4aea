#pragma once

#include <QDateTime>
#include <QElapsedTimer>

namespace zv {

// Time source that tests can replace.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Monotonic milliseconds, for measuring intervals.
    virtual qint64 elapsedMs() const = 0;
};

class SystemClock final : public Clock {
public:
    SystemClock() { timer_.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 elapsedMs() const override { return timer_.elapsed(); }

    static SystemClock& instance();

private:
    QElapsedTimer timer_;
};

// A clock that only moves when told to.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(0, 0)))
        : now_(std::move(start)) {}
    QDateTime now() const override { return now_; }
    qint64 elapsedMs() const override { return elapsed_; }
    void advance(qint64 ms) {
        now_ = now_.addMSecs(ms);
        elapsed_ += ms;
    }

private:
    QDateTime now_;
    qint64 elapsed_ = 0;
};

}  // namespace zv
