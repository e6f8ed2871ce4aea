/*
 * Carries method calls in both directions over one named channel, encoded with the standard codec.
 * An incoming call is decoded and handed to the handler with a ReplyResult that owns the binary
 * reply. An outgoing call is encoded, and its reply envelope becomes one call on the caller's
 * MethodResult. A reply without bytes stands for "not implemented".
 */
#include "embedder/method_channel.h"

#include "embedder/standard_codec.h"

namespace zv::embedder {

namespace {

// Answers an incoming call through the binary reply; unanswered at destruction = not implemented.
class ReplyResult : public MethodResult {
public:
    explicit ReplyResult(BinaryReply reply) : reply_(std::move(reply)) {}
    // This check has to sit in the derived destructor: once the base destructor runs, the override
    // of NotImplementedInternal and reply_ are gone.
    ~ReplyResult() override {
        if (!answered()) NotImplemented();
    }

protected:
    void SuccessInternal(const EncodableValue& result) override {
        send(StandardCodec::encodeSuccessEnvelope(result));
    }
    void ErrorInternal(const std::string& code, const std::optional<std::string>& message,
                       const EncodableValue& details) override {
        send(StandardCodec::encodeErrorEnvelope(code, message, details));
    }
    void NotImplementedInternal() override { reply_(nullptr, 0); }

private:
    void send(const std::vector<uint8_t>& bytes) { reply_(bytes.data(), bytes.size()); }
    BinaryReply reply_;
};

}  // namespace

MethodChannel::MethodChannel(BinaryMessenger* messenger, std::string name)
    : messenger_(messenger), name_(std::move(name)) {}

MethodChannel::~MethodChannel() = default;

void MethodChannel::SetMethodCallHandler(MethodCallHandler handler) {
    if (!handler) {
        messenger_->SetMessageHandler(name_, nullptr);
        return;
    }
    messenger_->SetMessageHandler(
        name_, [handler = std::move(handler)](const uint8_t* message, size_t size, BinaryReply reply) {
            MethodCall call;
            try {
                call = StandardCodec::decodeMethodCall(message, size);
            } catch (const CodecError&) {
                reply(nullptr, 0);
                return;
            }
            // The call lives until the handler returns, while the result may be kept and answered
            // later. If the handler drops the result or throws before answering, its destructor
            // replies "not implemented".
            handler(call, std::make_unique<ReplyResult>(std::move(reply)));
        });
}

void MethodChannel::InvokeMethod(const std::string& method, EncodableValue arguments,
                                 std::unique_ptr<MethodResult> result) {
    auto bytes = StandardCodec::encodeMethodCall(MethodCall(method, std::move(arguments)));
    if (!result) {
        messenger_->Send(name_, bytes.data(), bytes.size());
        return;
    }
    // A lambda holding the unique_ptr could not be copied; the shared_ptr keeps it copyable and
    // the result alive until the reply comes.
    std::shared_ptr<MethodResult> shared(std::move(result));
    messenger_->Send(name_, bytes.data(), bytes.size(), [shared](const uint8_t* data, size_t size) {
        MethodEnvelope env;
        try {
            env = StandardCodec::decodeEnvelope(data, size);
        } catch (const CodecError& e) {
            // An undecodable reply is reported as an error, so the caller still gets an answer
            // instead of an exception escaping from the callback.
            shared->Error("error", std::string("Unreadable reply: ") + e.what());
            return;
        }
        switch (env.kind) {
            case MethodEnvelope::Kind::success:
                shared->Success(env.result);
                break;
            case MethodEnvelope::Kind::error:
                // An absent message is passed on as absent, distinct from an empty text.
                if (env.errorMessage) {
                    shared->Error(env.errorCode, *env.errorMessage, env.errorDetails);
                } else {
                    shared->ErrorWithoutMessage(env.errorCode, env.errorDetails);
                }
                break;
            case MethodEnvelope::Kind::notImplemented:
                shared->NotImplemented();
                break;
        }
    });
}

}  // namespace zv::embedder
