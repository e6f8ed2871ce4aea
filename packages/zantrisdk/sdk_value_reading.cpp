/*
 * Reads dynamically typed channel values as plain C++ ones. The readers report a mismatch through
 * an empty optional instead of throwing, and textOf falls back to a debug text, so the caller
 * decides what counts as an error. Integers may arrive in 32 or 64 bits and are treated alike
 * throughout.
 */
#include "zantrisdk/sdk_value_reading.h"

#include <cmath>

#include "core/errors/app_errors.h"

namespace zv::sdkvalue {

bool isInteger(const EncodableValue& v) { return v.isInt32() || v.isInt64(); }

bool isNumber(const EncodableValue& v) { return isInteger(v) || v.isDouble(); }

std::optional<int64_t> integerPart(const EncodableValue& v) {
    if (auto i = v.integer()) return *i;
    if (const double* d = v.getIf<double>()) {
        // NaN and the infinities have no integer part and read as 0; an empty result is kept for
        // values that are not numbers at all.
        if (!std::isfinite(*d)) return 0;
        // Cuts toward zero: 3.9 gives 3 and -3.9 gives -3.
        return static_cast<int64_t>(std::trunc(*d));
    }
    return std::nullopt;
}

std::optional<double> asReal(const EncodableValue& v) {
    // A double holds integers exactly only up to 2^53, so 9007199254740993 comes out as
    // 9007199254740992.
    if (auto i = v.integer()) return static_cast<double>(*i);
    if (const double* d = v.getIf<double>()) return *d;
    return std::nullopt;
}

QString textOf(const EncodableValue& v) {
    // Null reads as an empty text, not as the word "null".
    if (v.isNull()) return QString();
    if (const auto* s = v.getIf<std::string>()) return QString::fromStdString(*s);
    if (auto i = v.integer()) return QString::number(*i);
    if (const double* d = v.getIf<double>()) return textForm(*d);
    if (const bool* b = v.getIf<bool>()) return textForm(*b);
    return QString::fromStdString(embedder::debugString(v));
}

// The whole trimmed text must be a decimal integer that fits 64 bits: " 42 " gives 42, while
// "4.5", "0x10" and "12a" give nothing. That keeps a failed parse apart from a real 0.
std::optional<int64_t> parseDecimal(const QString& text) {
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return n;
}

QString typeName(const EncodableValue& v) {
    struct Namer {
        QString operator()(std::monostate) const { return QStringLiteral("Null"); }
        QString operator()(bool) const { return QStringLiteral("bool"); }
        QString operator()(int32_t) const { return QStringLiteral("int"); }
        QString operator()(int64_t) const { return QStringLiteral("int"); }
        QString operator()(double) const { return QStringLiteral("double"); }
        QString operator()(const std::string&) const { return QStringLiteral("String"); }
        QString operator()(const std::vector<uint8_t>&) const { return QStringLiteral("Uint8List"); }
        QString operator()(const std::vector<int32_t>&) const { return QStringLiteral("Int32List"); }
        QString operator()(const std::vector<int64_t>&) const { return QStringLiteral("Int64List"); }
        QString operator()(const std::vector<double>&) const { return QStringLiteral("Float64List"); }
        QString operator()(const std::vector<float>&) const { return QStringLiteral("Float32List"); }
        QString operator()(const embedder::EncodableList&) const { return QStringLiteral("List<Object?>"); }
        QString operator()(const embedder::EncodableMap&) const {
            return QStringLiteral("Map<Object?, Object?>");
        }
    };
    // visit needs a matching overload for every alternative of the variant, so a type added there
    // without a name here stops the build.
    return std::visit(Namer{}, v.variant());
}

// Gives generic and typed lists one common form. The result is a copy, independent of v; an empty
// list gives an empty vector, and only a value that is no list gives nothing.
std::optional<std::vector<EncodableValue>> listItems(const EncodableValue& v) {
    if (const auto* l = v.getIf<embedder::EncodableList>()) return *l;
    auto typed = [](const auto& data) {
        std::vector<EncodableValue> out;
        out.reserve(data.size());
        for (auto x : data) {
            using X = std::decay_t<decltype(x)>;
            // Bytes and floats are widened to types the readers above recognise: a byte 200
            // becomes an int32 200, which isInteger accepts, and a float becomes a double. The
            // other element types go in unchanged.
            if constexpr (std::is_same_v<X, uint8_t>) {
                out.emplace_back(static_cast<int32_t>(x));
            } else if constexpr (std::is_same_v<X, float>) {
                out.emplace_back(static_cast<double>(x));
            } else {
                out.emplace_back(x);
            }
        }
        return out;
    };
    if (const auto* b = v.getIf<std::vector<uint8_t>>()) return typed(*b);
    if (const auto* i = v.getIf<std::vector<int32_t>>()) return typed(*i);
    if (const auto* i = v.getIf<std::vector<int64_t>>()) return typed(*i);
    if (const auto* d = v.getIf<std::vector<double>>()) return typed(*d);
    if (const auto* f = v.getIf<std::vector<float>>()) return typed(*f);
    return std::nullopt;
}

// An absent key gives a null pointer, which differs from a present entry whose value is null.
const EncodableValue* find(const EncodableMap& map, const char* key) { return map.find(key); }

}  // namespace zv::sdkvalue
