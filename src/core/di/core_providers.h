#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "core/events/event_bus.h"

namespace zv {

class HttpClient;

// Made where the client's header is, so that users of the bus do not parse the HTTP stack.
std::shared_ptr<HttpClient> createHttpClient(ProviderContainer& container);

// The process-wide bus; disposing the provider never closes it.
inline const Provider<EventBus> eventBusProvider{
    [](ProviderContainer&) { return std::shared_ptr<EventBus>(&EventBus::instance(), [](EventBus*) {}); },
    "eventBusProvider"};

// The one shared HTTP client, kept for the life of the container.
inline const Provider<HttpClient> httpClientProvider{createHttpClient, "httpClientProvider"};

}  // namespace zv
