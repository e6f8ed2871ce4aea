#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/di/provider_container.h"

namespace zv {

// A provider family whose instances live only while someone watches them: watch() hands out a
// reference-counted handle, and the instance is destroyed when the last handle goes. The next
// watch of the same key creates a fresh instance. Instances are kept per container.
template <class T, class Key, class Hash = std::hash<Key>>
class AutoDisposeFamily {
public:
    using Factory = std::function<std::unique_ptr<T>(ProviderContainer&, const Key&)>;

    explicit AutoDisposeFamily(Factory factory, std::string name = {})
        : factory_(std::move(factory)),
          name_(std::move(name)),
          // shared: every live handle's deleter keeps a weak reference to it, and a handle may
          // outlive the container.
          registry_([](ProviderContainer&) { return std::make_shared<Registry>(); }, name_ + ".registry") {}
    AutoDisposeFamily(const AutoDisposeFamily&) = delete;
    AutoDisposeFamily& operator=(const AutoDisposeFamily&) = delete;

    // shared: the instance lives exactly as long as its watchers hold their handles.
    std::shared_ptr<T> watch(ProviderContainer& c, const Key& key) const {
        auto registry = c.readShared(registry_);
        if (auto it = registry->live.find(key); it != registry->live.end()) {
            if (auto existing = it->second.lock()) return existing;
        }
        std::weak_ptr<Registry> weakRegistry = registry;
        std::shared_ptr<T> handle(factory_(c, key).release(), [weakRegistry, key](T* instance) {
            if (auto r = weakRegistry.lock()) {
                auto it = r->live.find(key);
                if (it != r->live.end() && it->second.expired()) r->live.erase(it);
            }
            delete instance;
        });
        registry->live[key] = handle;
        return handle;
    }

    // True while some view still watches the key.
    bool isAlive(ProviderContainer& c, const Key& key) const {
        auto registry = c.readShared(registry_);
        auto it = registry->live.find(key);
        return it != registry->live.end() && !it->second.expired();
    }

    const std::string& name() const { return name_; }

private:
    struct Registry {
        std::unordered_map<Key, std::weak_ptr<T>, Hash> live;
    };

    Factory factory_;
    std::string name_;
    Provider<Registry> registry_;
};

}  // namespace zv
