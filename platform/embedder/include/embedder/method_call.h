#pragma once

#include <string>
#include <utility>

#include "embedder/encodable_value.h"

namespace zv::embedder {

// A method name and its arguments (null when there are none).
class MethodCall {
public:
    MethodCall() = default;
    MethodCall(std::string method, EncodableValue arguments = {})
        : method_(std::move(method)), arguments_(std::move(arguments)) {}

    const std::string& method_name() const { return method_; }
    // Never null; points at a null value when the call has no arguments.
    const EncodableValue* arguments() const { return &arguments_; }
    const EncodableValue& args() const { return arguments_; }
    // The arguments as a map, or nullptr when they are not a map.
    const EncodableMap* argumentsMap() const { return arguments_.getIf<EncodableMap>(); }

    bool operator==(const MethodCall&) const = default;

private:
    std::string method_;
    EncodableValue arguments_;
};

}  // namespace zv::embedder
