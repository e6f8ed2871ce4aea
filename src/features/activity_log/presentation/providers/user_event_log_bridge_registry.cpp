/*
 * Keeps named factories for the activity-log bridges and runs them in a fixed order, whatever
 * order they were added in. Features call add() first; constructing AppUserEventLogBridge then
 * reads the registry from the container, notes the names and runs the factories. A factory added
 * after that is not run by that construction.
 */
#include "features/activity_log/presentation/providers/user_event_log_bridge_registry.h"

#include <algorithm>

namespace zv {

const QStringList& UserEventLogBridgeRegistry::bridgeOrder() {
    // Position in this list decides creation order. The strings must match the names given to
    // add() exactly, or a bridge counts as missing and is created after the listed ones.
    static const QStringList order{
        QStringLiteral("appUpdateUserEventLogBridgeProvider"),
        QStringLiteral("localCameraUserEventLogBridgeProvider"),
        QStringLiteral("crossFeatureCameraUserEventLogBridgeProvider"),
        QStringLiteral("cameraDriverUserEventLogBridgeProvider"),
        QStringLiteral("captureToolsUserEventLogBridgeProvider"),
        QStringLiteral("driverInstallationUserEventLogBridgeProvider"),
        QStringLiteral("bralixUserEventLogBridgeProvider"),
        QStringLiteral("firmwareManagementUserEventLogBridgeProvider"),
        QStringLiteral("gmslMarginUserEventLogBridgeProvider"),
        QStringLiteral("multiFirmwaresUpdateUserEventLogBridgeProvider"),
        QStringLiteral("onlineCameraDriverUserEventLogBridgeProvider"),
        QStringLiteral("osProfileUserEventLogBridgeProvider"),
        QStringLiteral("ospProfileUserEventLogBridgeProvider"),
        QStringLiteral("previewOverlayUserEventLogBridgeProvider"),
        QStringLiteral("propertyControlsUserEventLogBridgeProvider"),
        QStringLiteral("reconditionUserEventLogBridgeProvider"),
        QStringLiteral("simulationUserEventLogBridgeProvider"),
    };
    return order;
}

void UserEventLogBridgeRegistry::add(const QString& name, BridgeFactory factory) {
    for (auto& e : entries_) {
        if (e.name == name) {
            // Replacing in place keeps the entry's position and keeps names unique, which
            // createAll() relies on when it stops at the first match.
            e.factory = std::move(factory);
            return;
        }
    }
    entries_.push_back({name, std::move(factory)});
}

bool UserEventLogBridgeRegistry::contains(const QString& name) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; });
}

QStringList UserEventLogBridgeRegistry::registeredNames() const {
    QStringList out;
    // Listed names come first and those not added are skipped; the second loop appends unlisted
    // ones in the order added. If B and then X are added and the list reads A, B, the result is B,
    // X.
    for (const auto& name : bridgeOrder()) {
        if (contains(name)) out.append(name);
    }
    for (const auto& e : entries_) {
        if (!bridgeOrder().contains(e.name)) out.append(e.name);
    }
    return out;
}

QStringList UserEventLogBridgeRegistry::missingNames() const {
    QStringList out;
    for (const auto& name : bridgeOrder()) {
        if (!contains(name)) out.append(name);
    }
    return out;
}

void UserEventLogBridgeRegistry::createAll(ProviderContainer& container) const {
    for (const auto& name : registeredNames()) {
        for (const auto& e : entries_) {
            if (e.name == name) {
                e.factory(container);
                break;
            }
        }
    }
}

AppUserEventLogBridge::AppUserEventLogBridge(ProviderContainer& container) {
    const auto& registry = container.read(userEventLogBridgeRegistryProvider);
    // Taken before the factories run, so activeBridges() tells which names were registered at that
    // moment.
    names_ = registry.registeredNames();
    registry.createAll(container);
}

}  // namespace zv
