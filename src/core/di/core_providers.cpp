#include "core/di/core_providers.h"

#include "core/services/http_client.h"

namespace zv {

std::shared_ptr<HttpClient> createHttpClient(ProviderContainer&) { return std::make_shared<HttpClient>(); }

}  // namespace zv
