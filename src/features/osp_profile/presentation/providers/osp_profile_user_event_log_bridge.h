#pragma once

#include <QObject>

#include "core/di/provider_container.h"

namespace zv {

class OspProfileEvent;
class UserEventLogNotifier;

// Records the on-sensor profile events of every camera in the activity log while it exists.
class OspProfileUserEventLogBridge : public QObject {
public:
    explicit OspProfileUserEventLogBridge(ProviderContainer& container);

    static inline const QString source = QStringLiteral("OSP Profile");

private:
    void recordOspProfileEvent(const OspProfileEvent& event);

    UserEventLogNotifier& log_;
};

// Shared: the application-wide activity-log bridge holds it (UserEventLogBridgeRegistry reads it as shared).
inline const Provider<OspProfileUserEventLogBridge> ospProfileUserEventLogBridgeProvider{
    [](ProviderContainer& c) { return std::make_shared<OspProfileUserEventLogBridge>(c); },
    "ospProfileUserEventLogBridgeProvider"};

}  // namespace zv
