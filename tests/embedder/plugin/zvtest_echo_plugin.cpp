// A small plug-in the host tests load by bare name: channel "echo", event channel "echo/events"
// and one pixel-buffer texture.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "embedder/event_channel.h"
#include "embedder/method_channel.h"
#include "embedder/plugin_registrar.h"
#include "embedder/texture_registrar.h"

using namespace zv::embedder;

namespace {

// The counters live outside the plug-in object, so the count of destroyed instances can still be
// read once the instance is gone. They add up over all hosts in the process, so tests compare them
// with an earlier reading.
std::atomic<int> g_registrations{0};
std::atomic<int> g_destroyed{0};
std::atomic<int> g_callsAfterDestroy{0};
std::atomic<int> g_copies{0};

// The constructor hooks handle() to the method channel and a stream handler to the event channel,
// both through this. Work that must come from another thread goes into workers_, which the
// destructor joins before any member is destroyed.
class EchoPlugin : public Plugin {
public:
    explicit EchoPlugin(PluginRegistrar* registrar)
        : registrar_(registrar),
          channel_(std::make_unique<MethodChannel>(registrar->messenger(), "echo")),
          events_(std::make_unique<EventChannel>(registrar->messenger(), "echo/events")),
          texture_(std::make_unique<TextureVariant>(
              PixelBufferTexture([this](size_t, size_t) -> const PixelBuffer* {
                  // The requested size is ignored: the frame is 2 by 2 pixels of four bytes, the
                  // 16 bytes that createTexture stores before it registers the texture. The
                  // returned pointer refers to a member, so it stays valid while the plug-in
                  // lives.
                  ++g_copies;
                  std::lock_guard lock(pixelsMutex_);
                  buffer_.buffer = pixels_.data();
                  buffer_.width = 2;
                  buffer_.height = 2;
                  return &buffer_;
              }))) {
        channel_->SetMethodCallHandler([this](const MethodCall& call, std::unique_ptr<MethodResult> result) {
            handle(call, std::move(result));
        });
        events_->SetStreamHandler(std::make_unique<StreamHandlerFunctions>(
            [this](const EncodableValue* args,
                   std::unique_ptr<EventSink> sink) -> std::unique_ptr<StreamHandlerError> {
                // getIf gives null for any other kind of value, and the returned error then
                // reaches the listener with code BAD_ARGS.
                const auto* m = args->getIf<EncodableMap>();
                if (!m)
                    return std::make_unique<StreamHandlerError>(
                        StreamHandlerError{"BAD_ARGS", "need a map", {}});
                // A missing count means no events, only the end or the error. The value must be an
                // int32; std::get throws for an int64.
                int count = m->find("count") ? std::get<int32_t>(*m->find("count")) : 0;
                // Only the presence of the key counts, so {"fail": false} fails the stream as
                // well.
                bool fail = m->find("fail") != nullptr;
                // Waits for all earlier workers, including those started by method calls, so
                // streams do not overlap.
                join();
                std::shared_ptr<EventSink> shared(std::move(sink));
                // The worker shares ownership of the sink, which outlives this handler. With count
                // 2 it sends 0 and 1, then either the error with details 2 or the end, not both.
                workers_.emplace_back([shared, count, fail] {
                    for (int i = 0; i < count; ++i) shared->Success(EncodableValue(i));
                    if (fail) {
                        shared->Error("STREAM_BROKE", "the stream broke", EncodableValue(count));
                    } else {
                        shared->EndOfStream();
                    }
                });
                return nullptr;
            },
            [](const EncodableValue*) -> std::unique_ptr<StreamHandlerError> { return nullptr; }));
    }

    // Joining comes first because workers use channel_ and the texture registrar through raw
    // pointers. A std::thread destroyed while still joinable would also end the process.
    ~EchoPlugin() override {
        join();
        ++g_destroyed;
        destroyed_ = true;
    }

private:
    // Blocks until every worker has finished. It must not be called on a worker, since a thread
    // cannot join itself.
    void join() {
        for (auto& t : workers_) {
            if (t.joinable()) t.join();
        }
        workers_.clear();
    }

    // Picks the answer by exact, case-sensitive name, so "Echo" falls through to NotImplemented.
    // The branches differ in when and from which thread result is answered, or whether it is
    // answered at all.
    void handle(const MethodCall& call, std::unique_ptr<MethodResult> result) {
        if (destroyed_) ++g_callsAfterDestroy;
        const std::string& m = call.method_name();
        if (m == "echo") {
            result->Success(*call.arguments());
        } else if (m == "fail") {
            result->Error("BAD_THING", "it failed", EncodableMap{{"where", "here"}, {"n", 7}});
        } else if (m == "failWithoutMessage") {
            result->ErrorWithoutMessage("NO_MESSAGE");
        } else if (m == "throw") {
            // Unwinding destroys result unanswered; the application then sees a missing plug-in.
            throw std::runtime_error("boom");
        } else if (m == "drop") {
            // The result goes away unanswered.
        } else if (m == "hold") {
            // Kept unanswered for as long as the plug-in lives.
            held_.push_back(std::move(result));
        } else if (m == "answerAfter") {
            // Answered from a thread once the given milliseconds passed, as a plug-in whose worker
            // finishes a file first.
            const int ms = std::get<int32_t>(*call.arguments());
            std::shared_ptr<MethodResult> shared(std::move(result));
            workers_.emplace_back([shared, ms] {
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                shared->Success(EncodableValue("answered"));
            });
        } else if (m == "later") {
            std::shared_ptr<MethodResult> shared(std::move(result));
            workers_.emplace_back([shared] { shared->Success(EncodableValue("from a thread")); });
        } else if (m == "callBack") {
            // Calls the application's "tick" handler count times from a thread and reports the
            // replies, in the order they arrived, with "ticksDone".
            int count = std::get<int32_t>(*call.argumentsMap()->find("count"));
            // Shared by the reply callbacks, which can run after this handler and the worker's
            // loop are over. With count 6 the sixth reply brings remaining to 0 and sends
            // "ticksDone". With count 0 no reply comes, so nothing is reported.
            auto replies = std::make_shared<std::vector<EncodableValue>>();
            auto remaining = std::make_shared<int>(count);
            MethodChannel* channel = channel_.get();
            workers_.emplace_back([channel, count, replies, remaining] {
                for (int i = 0; i < count; ++i) {
                    auto record = [channel, replies, remaining](EncodableValue v) {
                        replies->push_back(std::move(v));
                        if (--*remaining == 0) channel->InvokeMethod("ticksDone", EncodableList(*replies));
                    };
                    channel->InvokeMethod(
                        "tick", EncodableValue(i),
                        std::make_unique<MethodResultFunctions>(
                            [record](const EncodableValue& v) { record(v); },
                            [record](const std::string& code, const std::optional<std::string>& msg,
                                     const EncodableValue&) {
                                // An error reply is flattened to text so that it fits in the same
                                // list: code NOPE with message no becomes "error NOPE no".
                                record(EncodableValue("error " + code + " " + msg.value_or("<none>")));
                            },
                            [record] { record(EncodableValue("not implemented")); }));
                }
            });
            // Answers at once, without waiting for the ticks; their outcome travels only in
            // "ticksDone".
            result->Success(EncodableValue(true));
        } else if (m == "createTexture") {
            {
                // The inner block releases the mutex before RegisterTexture, so a copy callback
                // started from there would not block on it.
                std::lock_guard lock(pixelsMutex_);
                // Red, green / blue, white.
                pixels_ = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
            }
            // Only a raw pointer is handed over; texture_ keeps ownership. The id is kept for the
            // mark and unregister calls.
            textureId_ = registrar_->texture_registrar()->RegisterTexture(texture_.get());
            result->Success(EncodableValue(textureId_));
        } else if (m == "markFromThread") {
            int count = std::get<int32_t>(*call.argumentsMap()->find("count"));
            TextureRegistrar* textures = registrar_->texture_registrar();
            int64_t id = textureId_;
            // The id is captured by value, so the worker does not read the member. Because the
            // handler then waits, all marks fall within one call, and the host test expects 50 of
            // them to give a single frame notice.
            workers_.emplace_back([textures, id, count] {
                for (int i = 0; i < count; ++i) textures->MarkTextureFrameAvailable(id);
            });
            join();  // all marks are made before the answer
            result->Success(EncodableValue(true));
        } else if (m == "unregisterTexture") {
            std::shared_ptr<MethodResult> shared(std::move(result));
            // The answer is sent from the completion callback, so the caller hears "released" only
            // once the registrar has run it.
            registrar_->texture_registrar()->UnregisterTexture(
                textureId_, [shared] { shared->Success(EncodableValue("released")); });
        } else {
            result->NotImplemented();
        }
    }

    PluginRegistrar* registrar_;
    std::unique_ptr<MethodChannel> channel_;
    std::unique_ptr<EventChannel> events_;
    std::unique_ptr<TextureVariant> texture_;
    std::mutex pixelsMutex_;
    std::vector<uint8_t> pixels_;
    PixelBuffer buffer_{};
    // Stays -1 until createTexture has run.
    int64_t textureId_ = -1;
    std::vector<std::thread> workers_;
    bool destroyed_ = false;
    // Last, so that the held calls are answered (as not implemented) while the channel still exists.
    std::vector<std::unique_ptr<MethodResult>> held_;
};

}  // namespace

ZV_PLUGIN_DEFINE_ABI();

// Runs once per host that loads the library; loading again on the same host does not repeat it.
// The registrar takes ownership of the plug-in, so destroying the host destroys it.
extern "C" __attribute__((visibility("default"))) void ZvtestEchoPluginRegisterWithRegistrar(
    ZvPluginRegistrarRef handle) {
    ++g_registrations;
    PluginRegistrar* registrar = PluginRegistrarManager::GetInstance()->GetRegistrar(handle);
    registrar->AddPlugin(std::make_unique<EchoPlugin>(registrar));
}

// Direct native entry points the tests read through PluginHost::resolveSymbol.
extern "C" __attribute__((visibility("default"))) int zvtest_echo_registrations() { return g_registrations; }
extern "C" __attribute__((visibility("default"))) int zvtest_echo_destroyed() { return g_destroyed; }
// Lets a test show that asking for a frame after unregistration makes no further copy.
extern "C" __attribute__((visibility("default"))) int zvtest_echo_copies() { return g_copies; }
