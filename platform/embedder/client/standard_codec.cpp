/*
 * Converts values, method calls and reply envelopes to and from a tagged binary format. Writer
 * appends a type byte and then the payload, recursing into lists and maps; Reader walks the buffer
 * in the same order and throws CodecError on malformed input. Padding is counted from the start of
 * the whole message, including an envelope's flag byte, so both sides must begin at offset zero.
 * The StandardCodec functions build complete messages from these two classes and refuse trailing
 * bytes when decoding.
 */
#include "embedder/standard_codec.h"

#include <cstring>
#include <type_traits>
#include <unordered_map>

namespace zv::embedder {

namespace {

// These numbers are the wire format, so changing one breaks the exchange with the other side.
// Writer never emits kLargeInt; Reader accepts it.
enum Type : uint8_t {
    kNull = 0,
    kTrue = 1,
    kFalse = 2,
    kInt32 = 3,
    kInt64 = 4,
    kLargeInt = 5,
    kFloat64 = 6,
    kString = 7,
    kUInt8List = 8,
    kInt32List = 9,
    kInt64List = 10,
    kFloat64List = 11,
    kList = 12,
    kMap = 13,
    kFloat32List = 14,
};

class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : out_(out) {}

    void byte(uint8_t b) { out_.push_back(b); }
    template <class T>
    void raw(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        out_.insert(out_.end(), p, p + sizeof(T));  // the host is little-endian like the wire
    }
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out_.insert(out_.end(), b, b + n);
    }
    // Pads with zeros up to a multiple of a, measured over the whole output. With 2 bytes written
    // and a = 8 it adds 6.
    void align(size_t a) {
        while (out_.size() % a != 0) out_.push_back(0);
    }
    // The first byte is the size itself up to 253, since 254 and 255 announce a 16-bit or 32-bit
    // size. So 253 takes one byte, 254 becomes 254 followed by FE 00, and 70000 becomes 255
    // followed by 70 11 01 00.
    void size(size_t n) {
        if (n < 254) {
            byte(static_cast<uint8_t>(n));
        } else if (n <= 0xFFFF) {
            byte(254);
            raw(static_cast<uint16_t>(n));
        } else {
            if (n > 0xFFFFFFFFu) throw CodecError("value too large for the codec");
            byte(255);
            raw(static_cast<uint32_t>(n));
        }
    }
    template <class T>
    void typedList(Type t, const std::vector<T>& v, size_t alignment) {
        byte(t);
        // The size counts elements, not bytes. Padding follows it even for an empty list, and
        // Reader skips it in the same way.
        size(v.size());
        align(alignment);
        if (!v.empty()) bytes(v.data(), v.size() * sizeof(T));
    }

    void value(const EncodableValue& v) {
        std::visit(
            [this](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, std::monostate>) {
                    byte(kNull);
                } else if constexpr (std::is_same_v<T, bool>) {
                    byte(x ? kTrue : kFalse);
                } else if constexpr (std::is_same_v<T, int32_t>) {
                    byte(kInt32);
                    raw(x);
                } else if constexpr (std::is_same_v<T, int64_t>) {
                    byte(kInt64);
                    raw(x);
                } else if constexpr (std::is_same_v<T, double>) {
                    byte(kFloat64);
                    // A double on its own takes 16 bytes: the type byte, 7 zeros and 8 bytes of
                    // data. An int64 is written without padding.
                    align(8);
                    raw(x);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    byte(kString);
                    // The length is in bytes, not characters.
                    size(x.size());
                    bytes(x.data(), x.size());
                } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
                    typedList(kUInt8List, x, 1);
                } else if constexpr (std::is_same_v<T, std::vector<int32_t>>) {
                    typedList(kInt32List, x, 4);
                } else if constexpr (std::is_same_v<T, std::vector<int64_t>>) {
                    typedList(kInt64List, x, 8);
                } else if constexpr (std::is_same_v<T, std::vector<double>>) {
                    typedList(kFloat64List, x, 8);
                } else if constexpr (std::is_same_v<T, std::vector<float>>) {
                    typedList(kFloat32List, x, 4);
                } else if constexpr (std::is_same_v<T, EncodableList>) {
                    byte(kList);
                    size(x.size());
                    for (const auto& e : x) value(e);
                } else if constexpr (std::is_same_v<T, EncodableMap>) {
                    byte(kMap);
                    size(x.size());
                    for (const auto& [k, val] : x) {
                        value(k);
                        value(val);
                    }
                }
            },
            v.variant());
    }

private:
    std::vector<uint8_t>& out_;
};

// Reads from the caller's buffer without copying it, so the buffer must outlive the Reader. pos_
// never passes size_, because each step forward is checked first; the subtractions size_ - pos_
// rely on that.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool atEnd() const { return pos_ >= size_; }
    uint8_t byte() {
        need(1);
        return data_[pos_++];
    }
    template <class T>
    T raw() {
        need(sizeof(T));
        T v;
        // The data may sit at an address unsuited to T, for example an int32 right after its type
        // byte, so it is copied rather than read through a cast pointer.
        std::memcpy(&v, data_ + pos_, sizeof(T));
        pos_ += sizeof(T);
        return v;
    }
    void align(size_t a) {
        // At position 2 with a = 8 this gives 6. At position 8 the inner part gives 8, which the
        // outer modulo turns into 0. The skipped bytes are not checked for being zero.
        size_t pad = (a - pos_ % a) % a;
        need(pad);
        pos_ += pad;
    }
    size_t size() {
        uint8_t b = byte();
        if (b < 254) return b;
        if (b == 254) return raw<uint16_t>();
        return raw<uint32_t>();
    }
    std::string string() {
        size_t n = size();
        // A length beyond the end of the message throws before the string is allocated.
        need(n);
        std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return s;
    }
    template <class T>
    std::vector<T> typedList(size_t alignment) {
        size_t n = size();
        align(alignment);
        // Dividing the remaining bytes avoids an overflow in n * sizeof(T) and rejects a huge
        // count before allocating. With 20 bytes left, at most 2 doubles are accepted.
        if (n > (size_ - pos_) / sizeof(T)) throw CodecError("truncated message");
        std::vector<T> v(n);
        if (n) std::memcpy(v.data(), data_ + pos_, n * sizeof(T));
        pos_ += n * sizeof(T);
        return v;
    }

    EncodableValue value(int depth = 0) {
        // The outermost value has depth 0 and each list or map adds one. The limit bounds the
        // recursion, and with it the stack a nested message can use.
        if (depth > 512) throw CodecError("message nested too deeply");
        uint8_t t = byte();
        switch (t) {
            case kNull:
                return EncodableValue();
            case kTrue:
                return EncodableValue(true);
            case kFalse:
                return EncodableValue(false);
            case kInt32:
                return EncodableValue(raw<int32_t>());
            case kInt64:
                return EncodableValue(raw<int64_t>());
            case kLargeInt:
                // The number's text is returned as a string without conversion; encoding it again
                // writes a kString.
                return EncodableValue(string());
            case kFloat64:
                align(8);
                return EncodableValue(raw<double>());
            case kString:
                return EncodableValue(string());
            case kUInt8List:
                return EncodableValue(typedList<uint8_t>(1));
            case kInt32List:
                return EncodableValue(typedList<int32_t>(4));
            case kInt64List:
                return EncodableValue(typedList<int64_t>(8));
            case kFloat64List:
                return EncodableValue(typedList<double>(8));
            case kFloat32List:
                return EncodableValue(typedList<float>(4));
            case kList: {
                size_t n = size();
                // Every element takes at least one byte: refuse impossible counts before reserving.
                if (n > size_ - pos_) throw CodecError("truncated message");
                EncodableList l;
                l.reserve(n);
                for (size_t i = 0; i < n; ++i) l.push_back(value(depth + 1));
                return EncodableValue(std::move(l));
            }
            case kMap: {
                size_t n = size();
                // An entry needs at least two bytes, one for the key and one for the value, so 9
                // remaining bytes allow at most 4 entries.
                if (n > (size_ - pos_) / 2) throw CodecError("truncated message");
                // Keys are found through their hash: a search of the entries per key made a large
                // map quadratic. A repeated key keeps its first place and takes the last value.
                std::vector<EncodableMap::Entry> entries;
                entries.reserve(n);
                // Maps a key's hash to its index in entries. It is a multimap because different
                // keys may share a hash.
                std::unordered_multimap<size_t, size_t> positions;
                positions.reserve(n);
                for (size_t i = 0; i < n; ++i) {
                    // Key and value are read in separate statements, because the order of
                    // evaluation of two arguments in one function call is not fixed.
                    EncodableValue k = value(depth + 1);
                    EncodableValue v = value(depth + 1);
                    const size_t h = hashValue(k);
                    bool repeated = false;
                    for (auto [it, end] = positions.equal_range(h); it != end; ++it) {
                        EncodableMap::Entry& entry = entries[it->second];
                        // An equal hash only suggests a repeat; the comparison decides.
                        if (entry.first == k) {
                            entry.second = std::move(v);
                            repeated = true;
                            break;
                        }
                    }
                    if (repeated) continue;
                    // The size before the append is the index the new entry will get, so this has
                    // to come first.
                    positions.emplace(h, entries.size());
                    entries.emplace_back(std::move(k), std::move(v));
                }
                return EncodableValue(EncodableMap::fromDistinctEntries(std::move(entries)));
            }
            default:
                throw CodecError("unknown type byte " + std::to_string(t));
        }
    }

    void expectEnd() const {
        if (pos_ != size_) throw CodecError("unexpected bytes after the message");
    }

private:
    // Compares with the remaining bytes, since pos_ + n could wrap around for a huge n.
    void need(size_t n) const {
        if (n > size_ - pos_) throw CodecError("truncated message");
    }
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace

StandardCodec::Bytes StandardCodec::encodeValue(const EncodableValue& value) {
    Bytes out;
    Writer(out).value(value);
    return out;
}

EncodableValue StandardCodec::decodeValue(const uint8_t* data, size_t size) {
    Reader r(data, size);
    EncodableValue v = r.value();
    r.expectEnd();
    return v;
}

StandardCodec::Bytes StandardCodec::encodeMethodCall(const MethodCall& call) {
    Bytes out;
    Writer w(out);
    w.value(EncodableValue(call.method_name()));
    // The arguments are always written, a null one as a single type byte. The pointer is
    // dereferenced unchecked, so it must not be null.
    w.value(*call.arguments());
    return out;
}

MethodCall StandardCodec::decodeMethodCall(const uint8_t* data, size_t size) {
    Reader r(data, size);
    EncodableValue name = r.value();
    const auto* s = name.getIf<std::string>();
    if (!s) throw CodecError("method name is not a string");
    // A message that ends after the name is accepted and gives null arguments.
    EncodableValue args = r.atEnd() ? EncodableValue() : r.value();
    r.expectEnd();
    return MethodCall(*s, std::move(args));
}

StandardCodec::Bytes StandardCodec::encodeSuccessEnvelope(const EncodableValue& result) {
    Bytes out;
    Writer w(out);
    // Flag 0 marks success and one value follows, so a null result is the two bytes 00 00.
    w.byte(0);
    w.value(result);
    return out;
}

StandardCodec::Bytes StandardCodec::encodeErrorEnvelope(const std::string& code,
                                                        const std::optional<std::string>& message,
                                                        const EncodableValue& details) {
    Bytes out;
    Writer w(out);
    w.byte(1);
    w.value(EncodableValue(code));
    // A missing message is written as null, which decodeEnvelope turns back into a missing one.
    // The field cannot be left out, because the three values are told apart by position.
    w.value(message ? EncodableValue(*message) : EncodableValue());
    w.value(details);
    return out;
}

MethodEnvelope StandardCodec::decodeEnvelope(const uint8_t* data, size_t size) {
    MethodEnvelope env;
    // A reply without bytes returns the default envelope; reading on would throw at the missing
    // flag byte.
    if (size == 0) return env;
    Reader r(data, size);
    uint8_t flag = r.byte();
    if (flag == 0) {
        env.kind = MethodEnvelope::Kind::success;
        env.result = r.value();
    } else if (flag == 1) {
        env.kind = MethodEnvelope::Kind::error;
        // The order must match encodeErrorEnvelope: code, message, details. The code has to be a
        // string, the message a string or null, and the details may be of any type the codec
        // reads.
        EncodableValue code = r.value();
        EncodableValue message = r.value();
        EncodableValue details = r.value();
        const auto* c = code.getIf<std::string>();
        if (!c) throw CodecError("error code is not a string");
        env.errorCode = *c;
        if (const auto* m = message.getIf<std::string>()) {
            env.errorMessage = *m;
        } else if (!message.isNull()) {
            throw CodecError("error message is not a string");
        }
        env.errorDetails = std::move(details);
    } else {
        throw CodecError("unknown reply envelope " + std::to_string(flag));
    }
    r.expectEnd();
    return env;
}

}  // namespace zv::embedder
