#pragma once

#include <coroutine>
#include <utility>
#include <vector>

namespace zv::test {

// An answer that never comes while the test runs. Its waits end, with nothing, when it goes with
// the fake that owns it, so no coroutine is left suspended (and leaked) after the test. Code after
// the wait must not touch the fake: it may be half destroyed by then.
class HangingAnswer {
public:
    HangingAnswer() = default;
    HangingAnswer(const HangingAnswer&) = delete;
    HangingAnswer& operator=(const HangingAnswer&) = delete;
    ~HangingAnswer() { release(); }

    struct Awaiter {
        HangingAnswer* owner;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { owner->waiters_.push_back(h); }
        void await_resume() const noexcept {}
    };
    Awaiter wait() { return Awaiter{this}; }
    int waiting() const { return static_cast<int>(waiters_.size()); }

    void release() {
        for (std::coroutine_handle<> h : std::exchange(waiters_, {})) h.resume();
    }

private:
    std::vector<std::coroutine_handle<>> waiters_;
};

}  // namespace zv::test
