// Video recording into AVI files. The recording is started and stopped over the channel
// "clipwright"; frames arrive through the direct entry point addVideoFrameBuffer.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "avi_recorder.h"
#include "embedder/encodable_value.h"
#include "embedder/method_call.h"
#include "embedder/method_channel.h"
#include "embedder/method_result.h"
#include "embedder/plugin_api.h"
#include "embedder/plugin_registrar.h"

namespace {

using zv::embedder::EncodableMap;
using zv::embedder::EncodableValue;
using zv::embedder::MethodCall;
using zv::embedder::MethodResult;

// One recorder for the process: the direct entry points have no context argument. Never
// destroyed, so a late frame call after unloading cannot touch freed memory.
clipwright::AviRecorder& recorder() {
    static auto* instance = new clipwright::AviRecorder();
    return *instance;
}

std::optional<std::int64_t> intArgument(const MethodCall& call, const char* key) {
    const EncodableMap* map = call.argumentsMap();
    const EncodableValue* v = map ? map->find(key) : nullptr;
    return v ? v->integer() : std::nullopt;
}

void startRecording(const MethodCall& call, std::unique_ptr<MethodResult> result) {
    const EncodableMap* map = call.argumentsMap();
    const EncodableValue* path = map ? map->find("outputPath") : nullptr;
    const auto width = intArgument(call, "width");
    const auto height = intArgument(call, "height");
    const auto fps = intArgument(call, "fps");
    const std::string* outputPath = path ? path->getIf<std::string>() : nullptr;
    if (!outputPath || !width || !height || !fps) {
        result->Success(EncodableValue(clipwright::kInvalidArguments));
        return;
    }
    auto narrow = [](std::int64_t v) { return v > 0 && v < (1 << 20) ? static_cast<int>(v) : 0; };
    std::string why;
    const std::int32_t code =
        recorder().start(*outputPath, narrow(*width), narrow(*height), narrow(*fps), &why);
    if (why.empty()) {
        result->Success(EncodableValue(code));
        return;
    }
    // A refusal with its reason ("Cannot create video.avi: Permission denied").
    EncodableMap answer;
    answer.insert_or_assign("errorCode", EncodableValue(code));
    answer.insert_or_assign("errorMessage", EncodableValue(why));
    result->Success(EncodableValue(std::move(answer)));
}

void stopRecording(std::unique_ptr<MethodResult> result) {
    // Answered from the recorder's thread once the file is complete.
    std::shared_ptr<MethodResult> shared(std::move(result));
    recorder().stop([shared](const clipwright::StopOutcome& outcome) {
        EncodableMap answer;
        answer.insert_or_assign("errorCode", EncodableValue(outcome.code));
        if (outcome.durationMicroseconds) {
            answer.insert_or_assign("durationMicroseconds", EncodableValue(*outcome.durationMicroseconds));
        }
        if (!outcome.message.empty())
            answer.insert_or_assign("errorMessage", EncodableValue(outcome.message));
        answer.insert_or_assign("framesReceived", EncodableValue(outcome.framesReceived));
        answer.insert_or_assign("framesBehindEncoder", EncodableValue(outcome.framesBehindEncoder));
        answer.insert_or_assign("framesOverRate", EncodableValue(outcome.framesOverRate));
        shared->Success(EncodableValue(std::move(answer)));
    });
}

class ClipwrightPlugin : public zv::embedder::Plugin {
public:
    explicit ClipwrightPlugin(zv::embedder::BinaryMessenger* messenger)
        : channel_(std::make_unique<zv::embedder::MethodChannel>(messenger, "clipwright")) {
        channel_->SetMethodCallHandler([](const MethodCall& call, std::unique_ptr<MethodResult> result) {
            if (call.method_name() == "startRecording") {
                startRecording(call, std::move(result));
            } else if (call.method_name() == "stopRecording") {
                stopRecording(std::move(result));
            } else {
                result->NotImplemented();
            }
        });
    }

    // A recording still running when the host shuts down is finished, not left truncated.
    ~ClipwrightPlugin() override { recorder().finishNow(); }

private:
    std::unique_ptr<zv::embedder::MethodChannel> channel_;
};

}  // namespace

// 0 FFV1, 1 H.264; applies to the next recording.
extern "C" __attribute__((visibility("default"))) std::int32_t setVideoEncodingPreference(
    std::int32_t codec) {
    return recorder().setCodec(codec);
}

// Copies the frame before returning; the caller keeps its buffer.
extern "C" __attribute__((visibility("default"))) std::int32_t addVideoFrameBuffer(const std::uint8_t* frame,
                                                                                   std::int32_t size,
                                                                                   std::int32_t width,
                                                                                   std::int32_t height,
                                                                                   std::int32_t pixelFormat) {
    return recorder().addFrame(frame, size, width, height, pixelFormat);
}

// The simulation's own entry points, for tests and demonstrations: the clock frames are placed by
// and a call before each picture is encoded (null: the steady clock, no call).
extern "C" __attribute__((visibility("default"))) void clipwright_sim_set_hooks(
    std::int64_t (*nowMicroseconds)(), void (*beforeEncoding)()) {
    clipwright::AviRecorder::setHooks({nowMicroseconds, beforeEncoding});
}

// 1 once every frame handed in was encoded (or the recording ended), 0 when the time ran out.
extern "C" __attribute__((visibility("default"))) std::int32_t clipwright_sim_wait_until_encoded(
    std::int32_t timeoutMs) {
    return recorder().waitUntilEncoded(timeoutMs) ? 1 : 0;
}

ZV_PLUGIN_DEFINE_ABI();

extern "C" __attribute__((visibility("default"))) void ClipwrightPluginRegisterWithRegistrar(
    ZvPluginRegistrarRef handle) {
    auto* registrar = zv::embedder::PluginRegistrarManager::GetInstance()->GetRegistrar(handle);
    registrar->AddPlugin(std::make_unique<ClipwrightPlugin>(registrar->messenger()));
}
