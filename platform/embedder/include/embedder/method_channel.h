#pragma once

#include <functional>
#include <memory>
#include <string>

#include "embedder/binary_messenger.h"
#include "embedder/encodable_value.h"
#include "embedder/method_call.h"
#include "embedder/method_result.h"

namespace zv::embedder {

// A named channel with the standard method codec, plug-in side.
class MethodChannel {
public:
    using MethodCallHandler =
        std::function<void(const MethodCall& call, std::unique_ptr<MethodResult> result)>;

    // The messenger must outlive the channel.
    MethodChannel(BinaryMessenger* messenger, std::string name);
    ~MethodChannel();
    MethodChannel(const MethodChannel&) = delete;
    MethodChannel& operator=(const MethodChannel&) = delete;

    const std::string& name() const { return name_; }

    // Calls from the application arrive on the UI thread. An empty handler removes it. A call whose
    // bytes do not decode is answered with the not-implemented answer.
    void SetMethodCallHandler(MethodCallHandler handler);

    // Calls a method the application handles on this channel. Any thread; the result (optional)
    // is answered on the UI thread, NotImplemented when the application has no handler.
    void InvokeMethod(const std::string& method, EncodableValue arguments = EncodableValue(),
                      std::unique_ptr<MethodResult> result = nullptr);

private:
    BinaryMessenger* messenger_;
    std::string name_;
};

}  // namespace zv::embedder
