#pragma once

#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>

#include "core/services/http_client.h"

namespace zv::test {

// The proxy variables of the environment, both cases. The test programs start without any
// (test_main); a test that needs a proxy sets one for its own life (ProxyVariables).
inline const char* const kProxyVariableNames[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                                  "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// Sets the given proxy variables; every proxy variable is unset again when it goes.
class ProxyVariables {
public:
    explicit ProxyVariables(const std::vector<std::pair<const char*, QByteArray>>& values) {
        for (const auto& [name, value] : values) ::setenv(name, value.constData(), 1);
    }
    ~ProxyVariables() {
        for (const char* name : kProxyVariableNames) ::unsetenv(name);
    }
    ProxyVariables(const ProxyVariables&) = delete;
    ProxyVariables& operator=(const ProxyVariables&) = delete;
};

// The HttpException f throws, or nothing when it throws none.
template <class F>
std::optional<HttpException> httpFailureOf(F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const HttpException& e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace zv::test
