#pragma once

#include <QObject>

#include "core/di/provider_container.h"

namespace zv {

class PropertyEvent;
class UserEventLogNotifier;

// Records the property-control outcomes of network cameras in the activity log while it exists
// (local cameras are recorded by the local camera's own bridge). Failed reads and re-reads after a
// profile activation stay out of the log.
class PropertyControlsUserEventLogBridge : public QObject {
    Q_OBJECT
public:
    explicit PropertyControlsUserEventLogBridge(ProviderContainer& container);

    static inline const QString source = QStringLiteral("Camera Controls");

private:
    void onEvent(const PropertyEvent& event);

    UserEventLogNotifier& log_;
};

// Shared: the application-wide activity-log bridge holds it (UserEventLogBridgeRegistry reads it as shared).
inline const Provider<PropertyControlsUserEventLogBridge> propertyControlsUserEventLogBridgeProvider{
    [](ProviderContainer& c) { return std::make_shared<PropertyControlsUserEventLogBridge>(c); },
    "propertyControlsUserEventLogBridgeProvider"};

}  // namespace zv
