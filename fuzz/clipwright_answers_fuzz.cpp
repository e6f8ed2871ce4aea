// The recording plug-in's answers to "startRecording" and "stopRecording", as the standard codec
// delivers them: any value must read as a result, and a reason the plug-in gives must reach the user
// on one line of bounded length. Malformed bytes end in CodecError; nothing else may throw or crash.
#include <cstddef>
#include <cstdint>

#include "clipwright/clipwright_method_channel.h"
#include "embedder/standard_codec.h"

using zv::ClipwrightStartResult;
using zv::ClipwrightStopResult;
using zv::MethodChannelClipwright;
using zv::embedder::CodecError;
using zv::embedder::EncodableValue;
using zv::embedder::StandardCodec;

namespace {

void checkMessage(const std::optional<QString>& message) {
    if (!message) return;
    if (message->isEmpty() || message->size() > zv::kClipwrightMessageMaxLength) __builtin_trap();
    for (const QChar c : *message) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EncodableValue answer;
    try {
        answer = StandardCodec::decodeValue(data, size);
    } catch (const CodecError&) {
        return 0;
    }
    const ClipwrightStartResult started = MethodChannelClipwright::startResultFromAnswer(answer);
    checkMessage(started.message);
    const ClipwrightStopResult stopped = MethodChannelClipwright::stopResultFromAnswer(answer);
    checkMessage(stopped.message);
    if (stopped.duration && !answer.getIf<zv::embedder::EncodableMap>()) __builtin_trap();
    // Counts that reach the user's warning are whole: none below zero, and no more missing than came.
    if (const auto& frames = stopped.frames) {
        if (frames->behindEncoder < 0 || frames->overRate < 0 || frames->behindEncoder > frames->received ||
            frames->overRate > frames->received - frames->behindEncoder)
            __builtin_trap();
    }
    return 0;
}
