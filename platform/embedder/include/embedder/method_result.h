#pragma once

#include <functional>
#include <optional>
#include <string>

#include "embedder/encodable_value.h"

namespace zv::embedder {

// The answer to one method call. Answer exactly once, from any thread; later answers are ignored.
// A result destroyed without an answer sends the not-implemented answer, so no caller waits forever.
class MethodResult {
public:
    MethodResult() = default;
    virtual ~MethodResult() = default;
    MethodResult(const MethodResult&) = delete;
    MethodResult& operator=(const MethodResult&) = delete;

    void Success(const EncodableValue& result = EncodableValue());
    void Error(const std::string& code, const std::string& message = std::string(),
               const EncodableValue& details = EncodableValue());
    // Error whose message is absent (null on the wire).
    void ErrorWithoutMessage(const std::string& code, const EncodableValue& details = EncodableValue());
    void NotImplemented();

    bool answered() const { return answered_; }

protected:
    virtual void SuccessInternal(const EncodableValue& result) = 0;
    virtual void ErrorInternal(const std::string& code, const std::optional<std::string>& message,
                               const EncodableValue& details) = 0;
    virtual void NotImplementedInternal() = 0;

private:
    bool answered_ = false;
};

// A result that forwards to functions; used for replies to calls a plug-in makes to the application.
class MethodResultFunctions : public MethodResult {
public:
    using SuccessFn = std::function<void(const EncodableValue& result)>;
    using ErrorFn = std::function<void(const std::string& code, const std::optional<std::string>& message,
                                       const EncodableValue& details)>;
    using NotImplementedFn = std::function<void()>;

    MethodResultFunctions(SuccessFn onSuccess, ErrorFn onError, NotImplementedFn onNotImplemented)
        : onSuccess_(std::move(onSuccess)),
          onError_(std::move(onError)),
          onNotImplemented_(std::move(onNotImplemented)) {}

protected:
    void SuccessInternal(const EncodableValue& r) override {
        if (onSuccess_) onSuccess_(r);
    }
    void ErrorInternal(const std::string& c, const std::optional<std::string>& m,
                       const EncodableValue& d) override {
        if (onError_) onError_(c, m, d);
    }
    void NotImplementedInternal() override {
        if (onNotImplemented_) onNotImplemented_();
    }

private:
    SuccessFn onSuccess_;
    ErrorFn onError_;
    NotImplementedFn onNotImplemented_;
};

}  // namespace zv::embedder
