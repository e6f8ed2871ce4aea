#pragma once

#include <exception>
#include <memory>

#include <QString>

#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "features/os_profile/domain/events/profile_events.h"

namespace zv {

// The one failure event of a profile use case: the error's text form (a Failure's message).
inline void publishProfileFailure(EventBus& bus, const QString& device, const QString& operation,
                                  const std::exception_ptr& error) {
    bus.publish(std::make_shared<ProfileOperationFailedEvent>(device, operation, errorText(error)));
}

}  // namespace zv
