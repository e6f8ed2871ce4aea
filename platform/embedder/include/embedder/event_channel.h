#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "embedder/binary_messenger.h"
#include "embedder/encodable_value.h"

namespace zv::embedder {

// The plug-in's side of one event stream. Any thread; nothing is sent after EndOfStream or after
// the application cancelled.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void Success(const EncodableValue& event = EncodableValue()) = 0;
    virtual void Error(const std::string& code, const std::string& message = std::string(),
                       const EncodableValue& details = EncodableValue()) = 0;
    virtual void EndOfStream() = 0;
};

struct StreamHandlerError {
    std::string code;
    std::string message;
    EncodableValue details;
};

class StreamHandler {
public:
    virtual ~StreamHandler() = default;
    // The application started listening. Keep the sink to send events; answer an error to refuse.
    virtual std::unique_ptr<StreamHandlerError> OnListen(const EncodableValue* arguments,
                                                         std::unique_ptr<EventSink> events) = 0;
    // The application stopped listening; the sink handed out by OnListen is dead from now on.
    virtual std::unique_ptr<StreamHandlerError> OnCancel(const EncodableValue* arguments) = 0;
};

class StreamHandlerFunctions : public StreamHandler {
public:
    using OnListenFn =
        std::function<std::unique_ptr<StreamHandlerError>(const EncodableValue*, std::unique_ptr<EventSink>)>;
    using OnCancelFn = std::function<std::unique_ptr<StreamHandlerError>(const EncodableValue*)>;
    StreamHandlerFunctions(OnListenFn onListen, OnCancelFn onCancel)
        : onListen_(std::move(onListen)), onCancel_(std::move(onCancel)) {}
    std::unique_ptr<StreamHandlerError> OnListen(const EncodableValue* a,
                                                 std::unique_ptr<EventSink> e) override {
        return onListen_ ? onListen_(a, std::move(e)) : nullptr;
    }
    std::unique_ptr<StreamHandlerError> OnCancel(const EncodableValue* a) override {
        return onCancel_ ? onCancel_(a) : nullptr;
    }

private:
    OnListenFn onListen_;
    OnCancelFn onCancel_;
};

// An event channel with the standard method codec: the application sends "listen" / "cancel"
// method calls; events go out as success envelopes, errors as error envelopes, the end as an
// empty message.
class EventChannel {
public:
    EventChannel(BinaryMessenger* messenger, std::string name);
    ~EventChannel();
    EventChannel(const EventChannel&) = delete;
    EventChannel& operator=(const EventChannel&) = delete;

    // An empty handler removes it.
    void SetStreamHandler(std::unique_ptr<StreamHandler> handler);

private:
    struct Shared;
    BinaryMessenger* messenger_;
    std::string name_;
    std::shared_ptr<Shared> shared_;  // shared: with the message handler, which may outlive the channel
};

}  // namespace zv::embedder
