// The standard method codec on bytes from a plug-in: a value, a method call and a reply envelope.
// Malformed input must end in CodecError (nothing else, no crash, no huge allocation); what
// decodes must encode into bytes that decode to the same message again.
#include <cstddef>
#include <cstdint>

#include "embedder/standard_codec.h"

using zv::embedder::CodecError;
using zv::embedder::EncodableValue;
using zv::embedder::MethodCall;
using zv::embedder::MethodEnvelope;
using zv::embedder::StandardCodec;
using Bytes = StandardCodec::Bytes;

namespace {

// NaN never equals itself: messages are compared by their encoding, which is canonical once a
// message has been through the encoder.
void expectSameBytes(const Bytes& a, const Bytes& b) {
    if (a != b) __builtin_trap();
}

void value(const uint8_t* data, size_t size) {
    EncodableValue v;
    try {
        v = StandardCodec::decodeValue(data, size);
    } catch (const CodecError&) {
        return;
    }
    const Bytes once = StandardCodec::encodeValue(v);
    const EncodableValue again = StandardCodec::decodeValue(once);
    expectSameBytes(StandardCodec::encodeValue(again), once);
}

void call(const uint8_t* data, size_t size) {
    try {
        const MethodCall decoded = StandardCodec::decodeMethodCall(data, size);
        const Bytes once = StandardCodec::encodeMethodCall(decoded);
        const MethodCall again = StandardCodec::decodeMethodCall(once);
        if (again.method_name() != decoded.method_name()) __builtin_trap();
        expectSameBytes(StandardCodec::encodeMethodCall(again), once);
    } catch (const CodecError&) {
    }
}

Bytes encode(const MethodEnvelope& e) {
    switch (e.kind) {
        case MethodEnvelope::Kind::success:
            return StandardCodec::encodeSuccessEnvelope(e.result);
        case MethodEnvelope::Kind::error:
            return StandardCodec::encodeErrorEnvelope(e.errorCode, e.errorMessage, e.errorDetails);
        case MethodEnvelope::Kind::notImplemented:
            return {};
    }
    __builtin_trap();
}

void envelope(const uint8_t* data, size_t size) {
    MethodEnvelope decoded;
    try {
        decoded = StandardCodec::decodeEnvelope(data, size);
    } catch (const CodecError&) {
        return;
    }
    const Bytes once = encode(decoded);
    const MethodEnvelope again = StandardCodec::decodeEnvelope(once);
    if (again.kind != decoded.kind || again.errorCode != decoded.errorCode ||
        again.errorMessage != decoded.errorMessage) {
        __builtin_trap();
    }
    expectSameBytes(encode(again), once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The same bytes as each of the three messages a channel carries.
    value(data, size);
    call(data, size);
    envelope(data, size);
    return 0;
}
