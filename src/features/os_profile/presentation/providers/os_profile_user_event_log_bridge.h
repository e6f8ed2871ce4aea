#pragma once

#include <QObject>

#include "core/di/provider_container.h"

namespace zv {

class ProfileEvent;
class UserEventLogNotifier;

// Records the host profile events of every camera in the activity log while it exists. Loads and
// failed loads stay out.
class OsProfileUserEventLogBridge : public QObject {
public:
    explicit OsProfileUserEventLogBridge(ProviderContainer& container);

    static inline const QString source = QStringLiteral("OS Profile");

private:
    void onEvent(const ProfileEvent& event);

    UserEventLogNotifier& log_;
};

// Shared: the application-wide activity-log bridge holds it (UserEventLogBridgeRegistry reads it as shared).
inline const Provider<OsProfileUserEventLogBridge> osProfileUserEventLogBridgeProvider{
    [](ProviderContainer& c) { return std::make_shared<OsProfileUserEventLogBridge>(c); },
    "osProfileUserEventLogBridgeProvider"};

}  // namespace zv
