#pragma once

#include <functional>
#include <utility>

namespace zv {

// Held by whoever watches an auto-disposed provider; dropping the last one lets the provider stop
// its work. Move-only; releases exactly once.
class WatchToken {
public:
    WatchToken() = default;
    explicit WatchToken(std::function<void()> release) : release_(std::move(release)) {}
    WatchToken(WatchToken&& other) noexcept : release_(std::exchange(other.release_, {})) {}
    WatchToken& operator=(WatchToken&& other) noexcept {
        if (this != &other) {
            reset();
            release_ = std::exchange(other.release_, {});
        }
        return *this;
    }
    WatchToken(const WatchToken&) = delete;
    WatchToken& operator=(const WatchToken&) = delete;
    ~WatchToken() { reset(); }

    void reset() {
        if (auto release = std::exchange(release_, {})) release();
    }
    bool isActive() const { return static_cast<bool>(release_); }

private:
    std::function<void()> release_;
};

}  // namespace zv
