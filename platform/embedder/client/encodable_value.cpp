/*
 * Implements the map, text and hash operations of the value type that channel messages carry. A
 * map is a vector of key/value pairs in insertion order, and finding, inserting and erasing are
 * linear scans using key equality. debugString and hashValue both visit the variant and recurse
 * into lists and maps. The hash has to agree with equality, because the codec uses it to spot
 * repeated keys while decoding and then hands the finished pairs to fromDistinctEntries, which
 * skips the scans.
 */
#include "embedder/encodable_value.h"

#include <cstdio>
#include <functional>
#include <type_traits>

namespace zv::embedder {

EncodableMap::EncodableMap(std::initializer_list<Entry> entries) {
    // A repeated key in the list keeps its first place and takes the last value: {a: 1, b: 2, a:
    // 3} gives a: 3, b: 2.
    for (const auto& e : entries) insert_or_assign(e.first, e.second);
}

// Replacing a value leaves the entry where it is, so the order of the map changes only when a new
// key is appended.
void EncodableMap::insert_or_assign(EncodableValue key, EncodableValue value) {
    if (auto* v = find(key)) {
        *v = std::move(value);
        return;
    }
    entries_.emplace_back(std::move(key), std::move(value));
}

// Unlike insert_or_assign, an existing key keeps its old value and the result is false.
bool EncodableMap::insert(EncodableValue key, EncodableValue value) {
    if (find(key)) return false;
    entries_.emplace_back(std::move(key), std::move(value));
    return true;
}

// A missing key is appended with a null value, so even reading through this operator can grow the
// map; use find to look without changing it. The reference points into the vector, and a later
// insertion may invalidate it.
EncodableValue& EncodableMap::operator[](const EncodableValue& key) {
    if (auto* v = find(key)) return *v;
    entries_.emplace_back(key, EncodableValue());
    return entries_.back().second;
}

const EncodableValue* EncodableMap::find(const EncodableValue& key) const {
    for (const auto& e : entries_) {
        if (e.first == key) return &e.second;
    }
    return nullptr;
}

EncodableValue* EncodableMap::find(const EncodableValue& key) {
    for (auto& e : entries_) {
        if (e.first == key) return &e.second;
    }
    return nullptr;
}

// Compares the text in place, without building an EncodableValue for the key. Keys of other types
// are skipped, so an integer key 1 does not match "1".
const EncodableValue* EncodableMap::find(const std::string& key) const {
    for (const auto& e : entries_) {
        if (const auto* s = e.first.getIf<std::string>(); s && *s == key) return &e.second;
    }
    return nullptr;
}

bool EncodableMap::erase(const EncodableValue& key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == key) {
            // Later entries move down one place, which keeps the order but invalidates pointers
            // that find returned for them.
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

// Order counts, as this compares the vectors: {a: 1, b: 2} differs from {b: 2, a: 1}.
bool EncodableMap::operator==(const EncodableMap& other) const { return entries_ == other.entries_; }

// Widens a 32-bit integer to 64 bits. A bool, double or string is not converted and gives nullopt.
std::optional<int64_t> EncodableValue::integer() const {
    if (const auto* i = getIf<int32_t>()) return *i;
    if (const auto* l = getIf<int64_t>()) return *l;
    return std::nullopt;
}

namespace {
template <class T>
std::string joinNumbers(const std::vector<T>& v) {
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i) {
        if (i) out += ", ";
        // std::to_string would print 0.5 as "0.500000"; %g gives "0.5". Bytes take the other
        // branch and print as numbers, because uint8_t promotes to int.
        if constexpr (std::is_floating_point_v<T>) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v[i]));
            out += buf;
        } else {
            out += std::to_string(v[i]);
        }
    }
    return out + "]";
}
}  // namespace

std::string debugString(const EncodableValue& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int32_t i) const { return std::to_string(i); }
        // The suffix keeps the two integer widths apart in the text: 5 is 32-bit, 5L is 64-bit.
        std::string operator()(int64_t i) const { return std::to_string(i) + "L"; }
        std::string operator()(double d) const {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%g", d);
            return buf;
        }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
        std::string operator()(const std::vector<uint8_t>& v) const { return "u8" + joinNumbers(v); }
        std::string operator()(const std::vector<int32_t>& v) const { return "i32" + joinNumbers(v); }
        std::string operator()(const std::vector<int64_t>& v) const { return "i64" + joinNumbers(v); }
        std::string operator()(const std::vector<double>& v) const { return "f64" + joinNumbers(v); }
        std::string operator()(const std::vector<float>& v) const { return "f32" + joinNumbers(v); }
        std::string operator()(const EncodableList& l) const {
            std::string out = "[";
            for (size_t i = 0; i < l.size(); ++i) {
                if (i) out += ", ";
                out += debugString(l[i]);
            }
            return out + "]";
        }
        std::string operator()(const EncodableMap& m) const {
            std::string out = "{";
            bool first = true;
            for (const auto& [k, v] : m) {
                if (!first) out += ", ";
                first = false;
                out += debugString(k) + ": " + debugString(v);
            }
            return out + "}";
        }
    };
    return std::visit(Visitor{}, value.variant());
}

// The caller must guarantee that the keys differ, since nothing is checked here. With a duplicate,
// find would stop at the first entry and never reach the second.
EncodableMap EncodableMap::fromDistinctEntries(std::vector<Entry> entries) {
    EncodableMap map;
    map.entries_ = std::move(entries);
    return map;
}

namespace {

// The seed also enters through its shifts, so the result depends on the order in which values are
// mixed in.
std::size_t mix(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

template <class T>
std::size_t hashNumber(T v) {
    if constexpr (std::is_floating_point_v<T>) {
        if (v == 0) return 0;  // -0.0 == 0.0
    }
    return std::hash<T>{}(v);
}

template <class T>
std::size_t hashNumbers(std::size_t seed, const std::vector<T>& v) {
    seed = mix(seed, v.size());
    for (const T& x : v) seed = mix(seed, hashNumber(x));
    return seed;
}

}  // namespace

std::size_t hashValue(const EncodableValue& value) {
    // The variant index seeds the hash, so an int32 5 and an int64 5 start from different seeds,
    // just as std::variant treats them as unequal.
    const std::size_t kind = value.index();
    return std::visit(
        [kind](const auto& x) -> std::size_t {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return kind;
            } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int32_t> ||
                                 std::is_same_v<T, int64_t> || std::is_same_v<T, double>) {
                return mix(kind, hashNumber(x));
            } else if constexpr (std::is_same_v<T, std::string>) {
                return mix(kind, std::hash<std::string>{}(x));
            } else if constexpr (std::is_same_v<T, EncodableList>) {
                std::size_t seed = mix(kind, x.size());
                for (const auto& e : x) seed = mix(seed, hashValue(e));
                return seed;
            } else if constexpr (std::is_same_v<T, EncodableMap>) {
                std::size_t seed = mix(kind, x.size());
                // Entries are mixed in their stored order, which matches the order-sensitive
                // comparison of maps.
                for (const auto& [k, v] : x) seed = mix(mix(seed, hashValue(k)), hashValue(v));
                return seed;
            } else {
                return hashNumbers(kind, x);
            }
        },
        value.variant());
}

}  // namespace zv::embedder
