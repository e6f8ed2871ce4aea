/*
 * Gives tests a clock they move by hand and control timers that follow it. The timers from
 * factory() and the clock share one Shared object, where each timer registers its Entry, and
 * advance() picks the due entries from there and runs them one at a time.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <QCoreApplication>

#include "features/property_controls/presentation/utils/control_timer.h"

namespace zv::test {

// Timers that fire only when the test moves the clock, in due order, with the event loop run
// after each firing.
class ManualTimers {
    struct Entry {
        bool active = false;
        bool repeating = false;
        qint64 due = 0;
        int interval = 0;
        std::function<void()> onFire;
    };
    struct Shared {
        qint64 now = 0;
        std::vector<std::weak_ptr<Entry>> entries;
    };

    class Timer final : public ControlTimer {
    public:
        explicit Timer(std::shared_ptr<Shared> shared)
            : shared_(std::move(shared)), entry_(std::make_shared<Entry>()) {
            // Held weakly, so the entry of a destroyed timer expires and the loops skip it.
            shared_->entries.push_back(entry_);
        }
        void start(int intervalMs, bool repeating, std::function<void()> onFire) override {
            entry_->active = true;
            entry_->repeating = repeating;
            // At least 1, since a repeating timer with interval 0 would stay due and advance()
            // would not end.
            entry_->interval = std::max(1, intervalMs);
            entry_->due = shared_->now + entry_->interval;
            entry_->onFire = std::move(onFire);
        }
        void stop() override { entry_->active = false; }
        bool isActive() const override { return entry_->active; }

    private:
        std::shared_ptr<Shared> shared_;
        std::shared_ptr<Entry> entry_;
    };

public:
    ControlTimerFactory factory() {
        return [shared = shared_] { return std::unique_ptr<ControlTimer>(std::make_unique<Timer>(shared)); };
    }

    void advance(qint64 ms) {
        const qint64 until = shared_->now + ms;
        for (;;) {
            std::shared_ptr<Entry> next;
            for (const auto& weak : shared_->entries) {
                auto e = weak.lock();
                // The strict comparison lets the timer created first win a tie. A repeating timer
                // of 100 started at 0 fires at 100 and 200 in advance(250).
                if (e && e->active && e->due <= until && (!next || e->due < next->due)) next = e;
            }
            if (!next) break;
            shared_->now = next->due;
            // Rearmed or ended before the handler runs, so a stop() or start() made inside it
            // holds.
            if (next->repeating) {
                next->due += next->interval;
            } else {
                next->active = false;
            }
            // A copy, because start() inside the handler replaces onFire while it runs.
            auto handler = next->onFire;
            if (handler) handler();
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        }
        shared_->now = until;
    }

    qint64 now() const { return shared_->now; }
    int activeCount() const {
        int n = 0;
        for (const auto& weak : shared_->entries) {
            if (auto e = weak.lock(); e && e->active) ++n;
        }
        return n;
    }

private:
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace zv::test
