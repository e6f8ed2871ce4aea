/*
 * Translates channel values into JSON and back, with one recursive function for each direction
 * that descends into lists and maps. toJson() tests the held type step by step, while
 * toEncodable() switches on the JSON type. The round trip keeps the values but not every container
 * type: a typed number list becomes a plain array and comes back as a general list.
 */
#include "value_conversion.h"

#include <limits>

namespace zantrisim {

using zv::embedder::EncodableList;
using zv::embedder::EncodableMap;
using zv::embedder::EncodableValue;

namespace {

template <class T>
Json listOf(const std::vector<T>& items) {
    Json out = Json::array();
    for (const T& v : items) out.push_back(v);
    return out;
}

}  // namespace

Json toJson(const EncodableValue& value) {
    if (value.isNull()) return nullptr;
    if (const auto* b = value.getIf<bool>()) return *b;
    if (const auto* i = value.getIf<int32_t>()) return *i;
    if (const auto* i = value.getIf<int64_t>()) return *i;
    if (const auto* d = value.getIf<double>()) return *d;
    if (const auto* s = value.getIf<std::string>()) return *s;
    if (const auto* l = value.getIf<std::vector<uint8_t>>()) return listOf(*l);
    if (const auto* l = value.getIf<std::vector<int32_t>>()) return listOf(*l);
    if (const auto* l = value.getIf<std::vector<int64_t>>()) return listOf(*l);
    if (const auto* l = value.getIf<std::vector<double>>()) return listOf(*l);
    if (const auto* l = value.getIf<std::vector<float>>()) return listOf(*l);
    if (const auto* l = value.getIf<EncodableList>()) {
        Json out = Json::array();
        for (const EncodableValue& v : *l) out.push_back(toJson(v));
        return out;
    }
    if (const auto* m = value.getIf<EncodableMap>()) {
        Json out = Json::object();
        for (const auto& [k, v] : m->entries()) {
            // Every map of this channel is text-keyed; other keys keep a readable form.
            const std::string key = k.isString() ? *k.getIf<std::string>() : zv::embedder::debugString(k);
            // Assignment lets a later entry win when two keys end up with the same text, for
            // example a non-text key whose readable form equals a text key.
            out[key] = toJson(v);
        }
        return out;
    }
    // A value of a type not tested above becomes null.
    return nullptr;
}

EncodableValue toEncodable(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return EncodableValue();
        case Json::value_t::boolean:
            return EncodableValue(value.get<bool>());
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: {
            const int64_t v = value.get<int64_t>();
            // JSON doesn't record the integer width, so the value decides: 2147483647 becomes an
            // int32 and 2147483648 an int64. An int64 holding 5 therefore comes back as an int32.
            if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
                return EncodableValue(static_cast<int32_t>(v));
            }
            return EncodableValue(v);
        }
        case Json::value_t::number_float:
            return EncodableValue(value.get<double>());
        case Json::value_t::string:
            return EncodableValue(value.get<std::string>());
        case Json::value_t::array: {
            EncodableList list;
            for (const Json& v : value) list.push_back(toEncodable(v));
            return EncodableValue(std::move(list));
        }
        case Json::value_t::object: {
            EncodableMap map;
            for (const auto& [k, v] : value.items()) map.insert_or_assign(EncodableValue(k), toEncodable(v));
            return EncodableValue(std::move(map));
        }
        // Binary has no counterpart here and becomes a null value.
        case Json::value_t::binary:
            break;
    }
    return EncodableValue();
}

}  // namespace zantrisim
