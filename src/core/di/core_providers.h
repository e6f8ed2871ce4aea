#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "core/events/event_bus.h"

namespace zv {

class HttpClient;

inline const Provider<EventBus> eventBusProvider{
    [](ProviderContainer&) -> EventBus& { return EventBus::instance(); }, "eventBusProvider"};

// The one HTTP client, owned by the container for its whole life and lent by reference. Defined
// where the client's header is, so that users of the bus do not parse the HTTP stack.
extern const Provider<HttpClient> httpClientProvider;

}  // namespace zv
