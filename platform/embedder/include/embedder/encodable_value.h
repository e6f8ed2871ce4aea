// Values carried by the standard method codec. Strict: an int32 stays an int32, there is no lax
// conversion between kinds; readers check the exact alternative (std::get_if / isX()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zv::embedder {

class EncodableValue;
using EncodableList = std::vector<EncodableValue>;

// A map that keeps its entries in insertion order (the codec writes them in that order).
// Keys are compared by value and kind: int32 1 and int64 1 are different keys.
class EncodableMap {
public:
    using Entry = std::pair<EncodableValue, EncodableValue>;
    using iterator = std::vector<Entry>::iterator;
    using const_iterator = std::vector<Entry>::const_iterator;

    EncodableMap() = default;
    EncodableMap(std::initializer_list<Entry> entries);
    // Takes entries whose keys the caller has already made distinct (the decoder).
    static EncodableMap fromDistinctEntries(std::vector<Entry> entries);

    // Replaces the value of an existing key in place, else appends.
    void insert_or_assign(EncodableValue key, EncodableValue value);
    // Appends when the key is new; answers false (and changes nothing) otherwise.
    bool insert(EncodableValue key, EncodableValue value);
    // The value of the key, appended as null when absent.
    EncodableValue& operator[](const EncodableValue& key);
    const EncodableValue* find(const EncodableValue& key) const;
    EncodableValue* find(const EncodableValue& key);
    // Look-up by text key, the common case.
    const EncodableValue* find(const std::string& key) const;
    const EncodableValue* find(const char* key) const { return find(std::string(key)); }
    EncodableValue* find(const std::string& key) {
        return const_cast<EncodableValue*>(static_cast<const EncodableMap*>(this)->find(key));
    }
    EncodableValue* find(const char* key) { return find(std::string(key)); }
    bool contains(const EncodableValue& key) const { return find(key) != nullptr; }
    bool erase(const EncodableValue& key);

    // Defined below EncodableValue: they need it complete (clang instantiates at once).
    size_t size() const;
    bool empty() const;
    void clear();
    iterator begin();
    iterator end();
    const_iterator begin() const;
    const_iterator end() const;
    const std::vector<Entry>& entries() const { return entries_; }

    // Order matters: {a:1, b:2} != {b:2, a:1}.
    bool operator==(const EncodableMap& other) const;

private:
    std::vector<Entry> entries_;
};

using EncodableVariant = std::variant<std::monostate, bool, int32_t, int64_t, double, std::string,
                                      std::vector<uint8_t>, std::vector<int32_t>, std::vector<int64_t>,
                                      std::vector<double>, EncodableList, EncodableMap, std::vector<float>>;

class EncodableValue : public EncodableVariant {
public:
    using EncodableVariant::EncodableVariant;
    EncodableValue() = default;
    // Without these a string literal would become a bool.
    EncodableValue(const char* s) : EncodableVariant(std::string(s)) {}
    EncodableValue(std::string_view s) : EncodableVariant(std::string(s)) {}
    // Keeps `value = 0;` an int32 instead of a null C string.
    using EncodableVariant::operator=;
    EncodableValue& operator=(const char* s) {
        EncodableVariant::operator=(std::string(s));
        return *this;
    }

    bool isNull() const { return std::holds_alternative<std::monostate>(*this); }
    bool isBool() const { return std::holds_alternative<bool>(*this); }
    bool isInt32() const { return std::holds_alternative<int32_t>(*this); }
    bool isInt64() const { return std::holds_alternative<int64_t>(*this); }
    bool isDouble() const { return std::holds_alternative<double>(*this); }
    bool isString() const { return std::holds_alternative<std::string>(*this); }
    bool isList() const { return std::holds_alternative<EncodableList>(*this); }
    bool isMap() const { return std::holds_alternative<EncodableMap>(*this); }

    // Pointer to the alternative T, or nullptr when the value holds another kind.
    template <class T>
    const T* getIf() const {
        return std::get_if<T>(static_cast<const EncodableVariant*>(this));
    }
    template <class T>
    T* getIf() {
        return std::get_if<T>(static_cast<EncodableVariant*>(this));
    }

    // An int32 or int64 widened to int64; nothing for any other kind (a double is not an integer).
    std::optional<int64_t> integer() const;

    const EncodableVariant& variant() const { return *this; }
    bool operator==(const EncodableValue& other) const {
        return static_cast<const EncodableVariant&>(*this) == static_cast<const EncodableVariant&>(other);
    }
};

inline size_t EncodableMap::size() const { return entries_.size(); }
inline bool EncodableMap::empty() const { return entries_.empty(); }
inline void EncodableMap::clear() { entries_.clear(); }
inline EncodableMap::iterator EncodableMap::begin() { return entries_.begin(); }
inline EncodableMap::iterator EncodableMap::end() { return entries_.end(); }
inline EncodableMap::const_iterator EncodableMap::begin() const { return entries_.begin(); }
inline EncodableMap::const_iterator EncodableMap::end() const { return entries_.end(); }

// A readable form for logs and test messages: null, true, 12, 1.5, "text", [..], {k: v}.
std::string debugString(const EncodableValue& value);

// A hash that agrees with operator== (0.0 and -0.0 hash alike; NaN equals nothing anyway).
std::size_t hashValue(const EncodableValue& value);

}  // namespace zv::embedder
