#pragma once

#include <functional>
#include <memory>

#include "core/di/provider_container.h"

class QWidget;

namespace zv {

// The recondition screen builds on this feature, so the application hands its page in here. The
// page sets the bool property "reconditionBusy" while it must not be closed.
struct ReconditionToolPageFactory {
    std::function<QWidget*(QWidget* parent)> create;
};

inline const Provider<ReconditionToolPageFactory> reconditionToolPageFactoryProvider{
    [](ProviderContainer&) { return std::make_shared<ReconditionToolPageFactory>(); },
    "reconditionToolPageFactoryProvider"};

}  // namespace zv
