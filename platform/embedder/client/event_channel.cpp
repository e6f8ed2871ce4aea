/*
 * Serves an event stream on a named channel: listen and cancel arrive as method calls, and events
 * go back as separate messages on the same channel. The message handler decodes each call, drives
 * the StreamHandler and keeps the current stream's SinkState in Shared. The sink handed to
 * OnListen holds the same SinkState, so clearing its active flag silences a sink the handler may
 * still be holding.
 */
#include "embedder/event_channel.h"

#include <atomic>
#include <mutex>

#include "embedder/standard_codec.h"

namespace zv::embedder {

namespace {

struct SinkState {
    BinaryMessenger* messenger;
    std::string channel;
    // Goes from true to false once and is never set back; each listen creates a new state.
    std::atomic<bool> active{true};
};

class ChannelEventSink : public EventSink {
public:
    explicit ChannelEventSink(std::shared_ptr<SinkState> s) : s_(std::move(s)) {}
    void Success(const EncodableValue& event) override {
        // Events sent after a cancel, a replacement or the end of the stream are dropped silently.
        if (!s_->active) return;
        send(StandardCodec::encodeSuccessEnvelope(event));
    }
    void Error(const std::string& code, const std::string& message, const EncodableValue& details) override {
        if (!s_->active) return;
        send(StandardCodec::encodeErrorEnvelope(code, message, details));
    }
    void EndOfStream() override {
        // The exchange lets only the first call send the end marker, which is a message without
        // bytes. Shared still holds the state afterwards, so a later cancel still reaches
        // OnCancel.
        if (!s_->active.exchange(false)) return;
        s_->messenger->Send(s_->channel, nullptr, 0);
    }

private:
    void send(const std::vector<uint8_t>& bytes) {
        s_->messenger->Send(s_->channel, bytes.data(), bytes.size());
    }
    std::shared_ptr<SinkState> s_;
};

}  // namespace

struct EventChannel::Shared {
    std::mutex mutex;
    std::unique_ptr<StreamHandler> handler;
    std::shared_ptr<SinkState> sink;
};

EventChannel::EventChannel(BinaryMessenger* messenger, std::string name)
    : messenger_(messenger), name_(std::move(name)), shared_(std::make_shared<Shared>()) {}

EventChannel::~EventChannel() {
    if (shared_->handler) messenger_->SetMessageHandler(name_, nullptr);
}

void EventChannel::SetStreamHandler(std::unique_ptr<StreamHandler> handler) {
    if (!handler) {
        messenger_->SetMessageHandler(name_, nullptr);
        shared_->handler.reset();
        return;
    }
    shared_->handler = std::move(handler);
    // The lambda captures copies instead of this, and its share of Shared keeps the handler alive
    // while it runs. The messenger is a bare pointer and has to outlive the registration.
    auto shared = shared_;
    BinaryMessenger* messenger = messenger_;
    std::string name = name_;
    messenger_->SetMessageHandler(
        name_, [shared, messenger, name](const uint8_t* message, size_t size, BinaryReply reply) {
            MethodCall call;
            try {
                call = StandardCodec::decodeMethodCall(message, size);
            } catch (const CodecError&) {
                reply(nullptr, 0);
                return;
            }
            auto answer = [&reply](const std::unique_ptr<StreamHandlerError>& error) {
                auto bytes =
                    error ? StandardCodec::encodeErrorEnvelope(error->code, error->message, error->details)
                          : StandardCodec::encodeSuccessEnvelope(EncodableValue());
                reply(bytes.data(), bytes.size());
            };
            if (call.method_name() == "listen") {
                if (shared->sink) {
                    // A second listen replaces the first stream, as a cancel would.
                    shared->sink->active = false;
                    // The old sink is already inactive when OnCancel runs, so events sent from
                    // there are dropped.
                    shared->sink.reset();
                    static const EncodableValue kNoArguments;
                    shared->handler->OnCancel(&kNoArguments);
                }
                auto state = std::make_shared<SinkState>();
                state->messenger = messenger;
                state->channel = name;
                shared->sink = state;
                // Events the handler sends from inside OnListen go out before the answer to
                // listen.
                auto error =
                    shared->handler->OnListen(call.arguments(), std::make_unique<ChannelEventSink>(state));
                if (error) {
                    // The handler may have kept the sink although it refused the stream. Dropping
                    // the state also makes a later cancel answer with "No active stream to
                    // cancel".
                    state->active = false;
                    shared->sink.reset();
                }
                answer(error);
            } else if (call.method_name() == "cancel") {
                if (!shared->sink) {
                    answer(std::make_unique<StreamHandlerError>(
                        StreamHandlerError{"error", "No active stream to cancel", EncodableValue()}));
                    return;
                }
                shared->sink->active = false;
                shared->sink.reset();
                answer(shared->handler->OnCancel(call.arguments()));
            } else {
                reply(nullptr, 0);
            }
        });
}

}  // namespace zv::embedder
