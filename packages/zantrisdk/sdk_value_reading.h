#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "embedder/encodable_value.h"

// Readers for the loosely typed values the camera SDK answers with.
namespace zv::sdkvalue {

using embedder::EncodableMap;
using embedder::EncodableValue;

// int32 or int64.
bool isInteger(const EncodableValue& v);
// An integer or a real number.
bool isNumber(const EncodableValue& v);
// The integer part of a number (non-finite reals give 0); nothing for other kinds.
std::optional<int64_t> integerPart(const EncodableValue& v);
// A number as a real; nothing for other kinds.
std::optional<double> asReal(const EncodableValue& v);
// Plain text form: a text as it is, numbers in decimal ("1.0" for integral reals), "true"/"false",
// null as the empty text.
QString textOf(const EncodableValue& v);
// Decimal integer from text (surrounding blanks ignored).
std::optional<int64_t> parseDecimal(const QString& text);
// The runtime type name of an answer, as shown in "unexpected response type" errors.
QString typeName(const EncodableValue& v);
// The elements of any list kind (typed lists included) as values; nothing when v is no list.
std::optional<std::vector<EncodableValue>> listItems(const EncodableValue& v);
// The value under a text key, or nullptr.
const EncodableValue* find(const EncodableMap& map, const char* key);

}  // namespace zv::sdkvalue
