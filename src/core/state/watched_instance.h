#pragma once

#include <functional>
#include <memory>
#include <utility>

#include <QTimer>

namespace zv {

// One instance made on the first watch and kept while a returned handle lives; the next watch after
// that makes a new one. Shared: the instance lives exactly as long as its watchers hold it.
template <class Instance>
class WatchedInstance {
public:
    std::shared_ptr<Instance> watch(const std::function<std::shared_ptr<Instance>()>& create) {
        std::shared_ptr<Instance> instance = live_.lock();
        if (!instance) {
            instance = create();
            live_ = instance;
        }
        return instance;
    }
    bool isAlive() const { return !live_.expired(); }

private:
    std::weak_ptr<Instance> live_;
};

// An instance that keeps itself alive through its own `keepAlive` member while a long operation runs,
// so that the operation survives the last watcher.
template <class Instance>
std::function<void()> keepAliveWhileBusy(const std::weak_ptr<Instance>& weak) {
    return [weak] {
        if (auto i = weak.lock(); i && !i->keepAlive) i->keepAlive = i;
    };
}

// Lets go of that link after the operation's own step has finished, not inside it.
template <class Instance>
std::function<void()> releaseKeepAlive(const std::weak_ptr<Instance>& weak) {
    return [weak] {
        auto i = weak.lock();
        if (!i) return;
        QTimer::singleShot(0, [hold = std::move(i->keepAlive)] {});
    };
}

}  // namespace zv
