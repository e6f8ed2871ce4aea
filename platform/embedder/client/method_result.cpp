/*
 * Forwards the first answer to the matching Internal method and ignores later ones; answered_ is
 * set before forwarding, so a second answer made from inside that method is dropped as well.
 */
#include "embedder/method_result.h"

namespace zv::embedder {

void MethodResult::Success(const EncodableValue& result) {
    if (answered_) return;
    answered_ = true;
    SuccessInternal(result);
}

void MethodResult::Error(const std::string& code, const std::string& message, const EncodableValue& details) {
    if (answered_) return;
    answered_ = true;
    ErrorInternal(code, message, details);
}

void MethodResult::ErrorWithoutMessage(const std::string& code, const EncodableValue& details) {
    if (answered_) return;
    answered_ = true;
    ErrorInternal(code, std::nullopt, details);
}

void MethodResult::NotImplemented() {
    if (answered_) return;
    answered_ = true;
    NotImplementedInternal();
}

}  // namespace zv::embedder
