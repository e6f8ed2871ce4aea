#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "core/events/event_bus.h"
#include "core/services/http_client.h"

namespace zv {

// The process-wide bus; disposing the provider never closes it.
inline const Provider<EventBus> eventBusProvider{
    [](ProviderContainer&) { return std::shared_ptr<EventBus>(&EventBus::instance(), [](EventBus*) {}); },
    "eventBusProvider"};

// The one shared HTTP client, kept for the life of the container.
inline const Provider<HttpClient> httpClientProvider{
    [](ProviderContainer&) { return std::make_shared<HttpClient>(); }, "httpClientProvider"};

}  // namespace zv
