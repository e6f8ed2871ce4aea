#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace zv {

class ProviderContainer;

// A lazily created value held by one ProviderContainer for the life of the run.
// Declare as `inline const Provider<Foo> fooProvider{[](ProviderContainer& c) {...}};`
template <class T>
class Provider {
public:
    using Factory = std::function<std::shared_ptr<T>(ProviderContainer&)>;
    explicit Provider(Factory factory, std::string name = {})
        : factory_(std::move(factory)), name_(std::move(name)) {}
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;

    std::shared_ptr<T> create(ProviderContainer& c) const { return factory_(c); }
    const std::string& name() const { return name_; }

private:
    Factory factory_;
    std::string name_;
};

// A family of providers keyed by value: one instance per key.
template <class T, class Key>
class ProviderFamily {
public:
    using Factory = std::function<std::shared_ptr<T>(ProviderContainer&, const Key&)>;
    explicit ProviderFamily(Factory factory, std::string name = {})
        : factory_(std::move(factory)), name_(std::move(name)) {}
    ProviderFamily(const ProviderFamily&) = delete;
    ProviderFamily& operator=(const ProviderFamily&) = delete;

    std::shared_ptr<T> create(ProviderContainer& c, const Key& k) const { return factory_(c, k); }
    const std::string& name() const { return name_; }

private:
    Factory factory_;
    std::string name_;
};

class ProviderCycleError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Owns every provider instance it created; disposes them in reverse creation order.
class ProviderContainer {
public:
    ProviderContainer() = default;
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;
    ~ProviderContainer() { disposeAll(); }

    template <class T>
    T& read(const Provider<T>& p) {
        return *readShared(p);
    }

    template <class T>
    std::shared_ptr<T> readShared(const Provider<T>& p) {
        const Slot key{&p, {}};
        if (auto it = index_.find(key); it != index_.end()) {
            return std::any_cast<std::shared_ptr<T>>(entries_[it->second].value);
        }
        std::shared_ptr<T> value;
        if (auto ov = overrides_.find(&p); ov != overrides_.end()) {
            value = std::any_cast<std::function<std::shared_ptr<T>(ProviderContainer&)>>(ov->second)(*this);
        } else {
            value = guardedCreate(key, p.name(), [&] { return p.create(*this); });
        }
        store(key, value);
        return value;
    }

    template <class T, class Key>
    T& read(const ProviderFamily<T, Key>& f, const Key& k) {
        return *readShared(f, k);
    }

    template <class T, class Key>
    std::shared_ptr<T> readShared(const ProviderFamily<T, Key>& f, const Key& k) {
        auto& keys = familyKeys<Key>(&f);
        std::size_t keyIndex = keys.size();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == k) {
                keyIndex = i;
                break;
            }
        }
        if (keyIndex == keys.size()) keys.push_back(k);
        const Slot key{&f, std::to_string(keyIndex)};
        if (auto it = index_.find(key); it != index_.end()) {
            return std::any_cast<std::shared_ptr<T>>(entries_[it->second].value);
        }
        std::shared_ptr<T> value;
        if (auto ov = overrides_.find(&f); ov != overrides_.end()) {
            value = std::any_cast<std::function<std::shared_ptr<T>(ProviderContainer&, const Key&)>>(
                ov->second)(*this, k);
        } else {
            value = guardedCreate(key, f.name(), [&] { return f.create(*this, k); });
        }
        store(key, value);
        return value;
    }

    // Tests replace a provider before it is first read.
    template <class T>
    void overrideWith(const Provider<T>& p, std::shared_ptr<T> value) {
        overrides_[&p] = std::function<std::shared_ptr<T>(ProviderContainer&)>(
            [value = std::move(value)](ProviderContainer&) { return value; });
    }
    template <class T>
    void overrideFactory(const Provider<T>& p, std::function<std::shared_ptr<T>(ProviderContainer&)> f) {
        overrides_[&p] = std::move(f);
    }
    template <class T, class Key>
    void overrideFamily(const ProviderFamily<T, Key>& fam,
                        std::function<std::shared_ptr<T>(ProviderContainer&, const Key&)> f) {
        overrides_[&fam] = std::move(f);
    }

    template <class T>
    bool exists(const Provider<T>& p) const {
        return index_.count(Slot{&p, {}}) != 0;
    }

    // Drops one provider's instance (the next read creates it anew).
    template <class T>
    void invalidate(const Provider<T>& p) {
        dispose(Slot{&p, {}});
    }

    void disposeAll() {
        while (!entries_.empty()) {
            auto e = std::move(entries_.back());
            entries_.pop_back();
            index_.erase(e.slot);
            e.value.reset();  // last owner releases the instance
        }
    }

private:
    struct Slot {
        const void* provider;
        std::string sub;
        bool operator<(const Slot& o) const {
            return provider != o.provider ? provider < o.provider : sub < o.sub;
        }
    };
    struct Entry {
        Slot slot;
        std::any value;
    };

    template <class F>
    auto guardedCreate(const Slot& key, const std::string& name, F&& f) {
        for (const auto& s : creating_) {
            if (!(s < key) && !(key < s)) {
                throw ProviderCycleError("Provider depends on itself: " + name);
            }
        }
        creating_.push_back(key);
        struct Pop {
            std::vector<Slot>& v;
            ~Pop() { v.pop_back(); }
        } pop{creating_};
        return f();
    }

    template <class T>
    void store(const Slot& key, const std::shared_ptr<T>& v) {
        index_[key] = entries_.size();
        entries_.push_back(Entry{key, v});
    }

    void dispose(const Slot& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return;
        const std::size_t pos = it->second;
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(pos));
        index_.clear();
        for (std::size_t i = 0; i < entries_.size(); ++i) index_[entries_[i].slot] = i;
    }

    template <class Key>
    std::vector<Key>& familyKeys(const void* family) {
        auto& slot = familyKeys_[family];
        if (!slot.has_value()) slot = std::make_shared<std::vector<Key>>();
        return *std::any_cast<std::shared_ptr<std::vector<Key>>&>(slot);
    }

    std::vector<Entry> entries_;
    std::map<Slot, std::size_t> index_;
    std::map<const void*, std::any> overrides_;
    std::map<const void*, std::any> familyKeys_;
    std::vector<Slot> creating_;
};

}  // namespace zv
