/*
 * Defines the provider whose factory makes the HttpClient its container then owns.
 */
#include "core/di/core_providers.h"

#include "core/services/http_client.h"

namespace zv {

const Provider<HttpClient> httpClientProvider{
    [](ProviderContainer&) { return std::make_unique<HttpClient>(); }, "httpClientProvider"};

}  // namespace zv
