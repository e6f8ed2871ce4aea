/*
 * Connects firmware events to the activity log: the provider builds the bridge with its container,
 * and the bridge subscribes on construction and offers no public method to call afterwards.
 */
#pragma once

#include <QObject>

#include "core/di/provider_container.h"

namespace zv {

class FirmwareManagementEvent;
class UserEventLogNotifier;

// Records firmware updates in the activity log while it exists.
class FirmwareManagementUserEventLogBridge : public QObject {
    Q_OBJECT
public:
    explicit FirmwareManagementUserEventLogBridge(ProviderContainer& container);

    static inline const QString source = QStringLiteral("Firmware");

private:
    void record(const FirmwareManagementEvent& event);

    // Held by reference, so the log notifier must outlive the bridge.
    UserEventLogNotifier& log_;
};

inline const Provider<FirmwareManagementUserEventLogBridge> firmwareManagementUserEventLogBridgeProvider{
    [](ProviderContainer& c) { return std::make_shared<FirmwareManagementUserEventLogBridge>(c); },
    "firmwareManagementUserEventLogBridgeProvider"};

}  // namespace zv
