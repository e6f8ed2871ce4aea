#include <gtest/gtest.h>

#include "app/providers/feature_user_event_log_bridges.h"
#include "app/providers/user_event_log_bridge_provider.h"
#include "core/di/provider_container.h"
#include "features/activity_log/presentation/providers/user_event_log_bridge_registry.h"

namespace zv {
namespace {

// The application-wide activity-log bridge creates the three driver bridges with the others.
TEST(DriverEventBridgeRegistration, TheDriverBridgesJoinTheApplicationWideBridge) {
    ProviderContainer c;
    registerFeatureUserEventLogBridges(c);
    const auto& registry = c.read(userEventLogBridgeRegistryProvider);
    const QStringList driverBridges{"cameraDriverUserEventLogBridgeProvider",
                                    "onlineCameraDriverUserEventLogBridgeProvider",
                                    "driverInstallationUserEventLogBridgeProvider"};
    for (const QString& name : driverBridges) {
        EXPECT_TRUE(registry.contains(name)) << name.toStdString();
        EXPECT_FALSE(registry.missingNames().contains(name)) << name.toStdString();
    }
    const QStringList active = c.read(appUserEventLogBridgeProvider).activeBridges();
    for (const QString& name : driverBridges) EXPECT_TRUE(active.contains(name)) << name.toStdString();
}

// Every bridge of the fixed order is added by its feature: one left out would never be created, and
// its feature's events would never reach the activity log.
TEST(FeatureEventBridgeRegistration, EveryBridgeOfTheFixedOrderIsAdded) {
    ProviderContainer c;
    registerFeatureUserEventLogBridges(c);
    const QStringList missing = c.read(userEventLogBridgeRegistryProvider).missingNames();
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
}

}  // namespace
}  // namespace zv
