#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace zv {

class ProviderContainer;

namespace detail {

template <class R>
struct IsUniquePtr : std::false_type {};
template <class U, class D>
struct IsUniquePtr<std::unique_ptr<U, D>> : std::true_type {};

}  // namespace detail

// What a provider's factory made. An owned instance belongs to the container alone: it is handed out
// by reference and lives until the container disposes it. A shared instance is one whose lifetime truly
// is shared with others than the container; its provider says why.
template <class T>
struct ProviderInstance {
    std::shared_ptr<T> value;
    bool owned = true;
};

namespace detail {

// Turns a factory that returns unique_ptr (owned), a reference (borrowed: an instance that outlives
// the container, lent on by reference like an owned one and never ended by it) or shared_ptr (shared)
// into one that returns the instance with its kind.
template <class T, class... Args, class F>
std::function<ProviderInstance<T>(ProviderContainer&, const Args&...)> wrapFactory(F f) {
    return [f = std::move(f)](ProviderContainer& c, const Args&... args) -> ProviderInstance<T> {
        using Made = std::invoke_result_t<const F&, ProviderContainer&, const Args&...>;
        using R = std::decay_t<Made>;
        if constexpr (std::is_lvalue_reference_v<Made>) {
            T& borrowed = f(c, args...);
            return {std::shared_ptr<T>(&borrowed, [](T*) {}), true};
        } else if constexpr (IsUniquePtr<R>::value) {
            return {std::shared_ptr<T>(f(c, args...)), true};
        } else {
            return {std::shared_ptr<T>(f(c, args...)), false};
        }
    };
}

}  // namespace detail

// A lazily created value held by one ProviderContainer for the life of the run.
// Declare as `inline const Provider<Foo> fooProvider{[](ProviderContainer& c) {...}};`. A factory that
// returns std::unique_ptr gives the container the instance (read it by reference); one that returns a
// reference (`-> Foo&`) lends an instance that outlives the container, such as a process-wide one, and
// is read by reference too; one that returns std::shared_ptr shares it, and its declaration says with
// whom.
template <class T>
class Provider {
public:
    using Factory = std::function<ProviderInstance<T>(ProviderContainer&)>;
    template <class F>
    explicit Provider(F factory, std::string name = {})
        : factory_(detail::wrapFactory<T>(std::move(factory))), name_(std::move(name)) {}
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;

    ProviderInstance<T> create(ProviderContainer& c) const { return factory_(c); }
    const std::string& name() const { return name_; }

private:
    Factory factory_;
    std::string name_;
};

// A family of providers keyed by value: one instance per key, owned or shared as for Provider.
template <class T, class Key>
class ProviderFamily {
public:
    using Factory = std::function<ProviderInstance<T>(ProviderContainer&, const Key&)>;
    template <class F>
    explicit ProviderFamily(F factory, std::string name = {})
        : factory_(detail::wrapFactory<T, Key>(std::move(factory))), name_(std::move(name)) {}
    ProviderFamily(const ProviderFamily&) = delete;
    ProviderFamily& operator=(const ProviderFamily&) = delete;

    ProviderInstance<T> create(ProviderContainer& c, const Key& k) const { return factory_(c, k); }
    const std::string& name() const { return name_; }

private:
    Factory factory_;
    std::string name_;
};

class ProviderCycleError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Owns every provider instance it created or was given to own or share; disposes them in reverse
// creation order.
class ProviderContainer {
public:
    ProviderContainer() = default;
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;
    ~ProviderContainer() { disposeAll(); }

    template <class T>
    T& read(const Provider<T>& p) {
        return *instance(p).value;
    }

    // A share of an instance whose provider shares it; an owned instance is only lent by reference.
    template <class T>
    std::shared_ptr<T> readShared(const Provider<T>& p) {
        return shareOf(instance(p), p.name());
    }

    template <class T, class Key>
    T& read(const ProviderFamily<T, Key>& f, const Key& k) {
        return *instance(f, k).value;
    }

    template <class T, class Key>
    std::shared_ptr<T> readShared(const ProviderFamily<T, Key>& f, const Key& k) {
        return shareOf(instance(f, k), f.name());
    }

    // Tests and the application's composition replace a provider before it is first read: with an
    // instance the container then owns, one it only borrows (the caller keeps it alive longer than the
    // container), one shared with the caller, or another factory.
    // An instance given to own or share counts as created when it is given: it was made from what
    // existed then, so the container lets go of it in reverse order of creation with everything else
    // and never keeps it past what it depends on. Once disposed it cannot be made again.
    template <class T>
    void overrideWith(const Provider<T>& p, std::unique_ptr<T> value) {
        give(p, ProviderInstance<T>{std::shared_ptr<T>(std::move(value)), true});
    }
    template <class T>
    void overrideWith(const Provider<T>& p, T& borrowed) {
        dropGiven(p);
        overrides_[&p] =
            std::function<ProviderInstance<T>(ProviderContainer&)>([&borrowed](ProviderContainer&) {
                return ProviderInstance<T>{std::shared_ptr<T>(&borrowed, [](T*) {}), true};
            });
    }
    template <class T>
    void overrideWith(const Provider<T>& p, std::shared_ptr<T> value) {
        give(p, ProviderInstance<T>{std::move(value), false});
    }
    template <class T, class F>
    void overrideFactory(const Provider<T>& p, F f) {
        dropGiven(p);
        overrides_[&p] = detail::wrapFactory<T>(std::move(f));
    }
    template <class T, class Key, class F>
    void overrideFamily(const ProviderFamily<T, Key>& fam, F f) {
        overrides_[&fam] = detail::wrapFactory<T, Key>(std::move(f));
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
            e.value.reset();  // an owned instance ends here; a shared one when its last share goes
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
        bool given = false;
    };

    // An instance given earlier ends when a later override replaces it.
    template <class T>
    void dropGiven(const Provider<T>& p) {
        const Slot key{&p, {}};
        if (auto it = index_.find(key); it != index_.end() && entries_[it->second].given) dispose(key);
    }

    template <class T>
    void give(const Provider<T>& p, ProviderInstance<T> given) {
        dropGiven(p);
        const Slot key{&p, {}};
        // A made instance may have been lent out already, and the given one would never be read.
        if (index_.count(key) != 0) {
            throw std::logic_error("Provider " + nameOf(p.name()) + " was read before it was overridden");
        }
        std::string name = nameOf(p.name());
        overrides_[&p] = std::function<ProviderInstance<T>(ProviderContainer&)>(
            [name](ProviderContainer&) -> ProviderInstance<T> {
                throw std::logic_error("Provider " + name + " was given an instance that has been disposed");
            });
        store(key, given);
        entries_.back().given = true;
    }

    static std::string nameOf(const std::string& name) {
        return name.empty() ? std::string("(unnamed)") : name;
    }

    template <class T>
    static std::shared_ptr<T> shareOf(const ProviderInstance<T>& made, const std::string& name) {
        if (made.owned) {
            throw std::logic_error("Provider " + nameOf(name) +
                                   " is owned by its container: read it by reference");
        }
        return made.value;
    }

    template <class T>
    ProviderInstance<T> instance(const Provider<T>& p) {
        const Slot key{&p, {}};
        if (auto it = index_.find(key); it != index_.end()) {
            return std::any_cast<ProviderInstance<T>>(entries_[it->second].value);
        }
        ProviderInstance<T> made;
        if (auto ov = overrides_.find(&p); ov != overrides_.end()) {
            made = std::any_cast<std::function<ProviderInstance<T>(ProviderContainer&)>>(ov->second)(*this);
        } else {
            made = guardedCreate(key, p.name(), [&] { return p.create(*this); });
        }
        store(key, made);
        return made;
    }

    template <class T, class Key>
    ProviderInstance<T> instance(const ProviderFamily<T, Key>& f, const Key& k) {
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
            return std::any_cast<ProviderInstance<T>>(entries_[it->second].value);
        }
        ProviderInstance<T> made;
        if (auto ov = overrides_.find(&f); ov != overrides_.end()) {
            made = std::any_cast<std::function<ProviderInstance<T>(ProviderContainer&, const Key&)>>(
                ov->second)(*this, k);
        } else {
            made = guardedCreate(key, f.name(), [&] { return f.create(*this, k); });
        }
        store(key, made);
        return made;
    }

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
    void store(const Slot& key, const ProviderInstance<T>& made) {
        index_[key] = entries_.size();
        entries_.push_back(Entry{key, made, false});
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
        // Held through a shared_ptr only because std::any needs a copyable value; nobody else holds it.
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
