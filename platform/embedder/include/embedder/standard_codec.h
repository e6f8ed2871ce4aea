// The standard binary message codec: little-endian, sizes in 1/3/5-byte form, typed lists and
// doubles aligned from the start of the message.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "embedder/encodable_value.h"
#include "embedder/method_call.h"

namespace zv::embedder {

class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A decoded reply envelope.
struct MethodEnvelope {
    enum class Kind { success, error, notImplemented };
    Kind kind = Kind::notImplemented;
    EncodableValue result;  // success
    std::string errorCode;  // error
    std::optional<std::string> errorMessage;
    EncodableValue errorDetails;
};

class StandardCodec {
public:
    using Bytes = std::vector<uint8_t>;

    static Bytes encodeValue(const EncodableValue& value);
    // Throws CodecError on malformed input or trailing bytes.
    static EncodableValue decodeValue(const uint8_t* data, size_t size);
    static EncodableValue decodeValue(const Bytes& bytes) { return decodeValue(bytes.data(), bytes.size()); }

    // Method call: the name as a string value, then the arguments value.
    static Bytes encodeMethodCall(const MethodCall& call);
    static MethodCall decodeMethodCall(const uint8_t* data, size_t size);
    static MethodCall decodeMethodCall(const Bytes& b) { return decodeMethodCall(b.data(), b.size()); }

    static Bytes encodeSuccessEnvelope(const EncodableValue& result);
    static Bytes encodeErrorEnvelope(const std::string& code, const std::optional<std::string>& message,
                                     const EncodableValue& details = {});
    // An empty reply decodes as notImplemented.
    static MethodEnvelope decodeEnvelope(const uint8_t* data, size_t size);
    static MethodEnvelope decodeEnvelope(const Bytes& b) { return decodeEnvelope(b.data(), b.size()); }
};

}  // namespace zv::embedder
