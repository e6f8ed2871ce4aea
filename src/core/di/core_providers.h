#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "core/events/event_bus.h"

namespace zv {

class HttpClient;

// Made where the client's header is, so that users of the bus do not parse the HTTP stack.
std::shared_ptr<HttpClient> createHttpClient(ProviderContainer& container);

// The process-wide bus; disposing the provider never closes it. Features publish and listen through
// this provider while tests and a few defaults use EventBus::instance(), so the container lends the
// one bus rather than owning a bus of its own.
inline const Provider<EventBus> eventBusProvider{
    [](ProviderContainer&) { return std::shared_ptr<EventBus>(&EventBus::instance(), [](EventBus*) {}); },
    "eventBusProvider"};

// The one HTTP client, kept for the life of the container. shared: features still hold it as a share.
inline const Provider<HttpClient> httpClientProvider{createHttpClient, "httpClientProvider"};

}  // namespace zv
