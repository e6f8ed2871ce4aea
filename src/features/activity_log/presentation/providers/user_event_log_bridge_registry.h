#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include "core/di/provider_container.h"

namespace zv {

// Where each feature's activity-log bridge joins the application-wide bridge. A feature adds
// its bridge provider once at start-up; the application-wide bridge then creates every added
// bridge in the fixed order below. The container keeps each bridge (and so its listening) for the
// run.
class UserEventLogBridgeRegistry {
public:
    // Creates one bridge in the container.
    using BridgeFactory = std::function<void(ProviderContainer&)>;

    // The seventeen feature bridges, in the order they are created.
    static const QStringList& bridgeOrder();

    // Adding a name again replaces its factory.
    void add(const QString& bridgeProviderName, BridgeFactory factory);
    template <class T>
    void add(const Provider<T>& bridgeProvider) {
        add(QString::fromStdString(bridgeProvider.name()),
            [&bridgeProvider](ProviderContainer& c) { c.read(bridgeProvider); });
    }

    bool contains(const QString& bridgeProviderName) const;
    // Added names: those of bridgeOrder() in that order, then any others in the order added.
    QStringList registeredNames() const;
    // Names of bridgeOrder() no feature has added yet.
    QStringList missingNames() const;

    // Creates every added bridge in order.
    void createAll(ProviderContainer& container) const;

private:
    struct Entry {
        QString name;
        BridgeFactory factory;
    };
    std::vector<Entry> entries_;
};

inline const Provider<UserEventLogBridgeRegistry> userEventLogBridgeRegistryProvider{
    [](ProviderContainer&) { return std::make_unique<UserEventLogBridgeRegistry>(); },
    "userEventLogBridgeRegistryProvider"};

// The value of appUserEventLogBridgeProvider: reading it creates every added feature bridge.
class AppUserEventLogBridge {
public:
    explicit AppUserEventLogBridge(ProviderContainer& container);
    const QStringList& activeBridges() const { return names_; }

private:
    QStringList names_;
};

}  // namespace zv
