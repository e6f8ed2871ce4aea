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
// bridge in the fixed order below and keeps it alive (and listening) for as long as it lives.
class UserEventLogBridgeRegistry {
public:
    using BridgeFactory = std::function<std::shared_ptr<void>(ProviderContainer&)>;

    // The seventeen feature bridges, in the order they are created.
    static const QStringList& bridgeOrder();

    // Adding a name again replaces its factory.
    void add(const QString& bridgeProviderName, BridgeFactory factory);
    template <class T>
    void add(const Provider<T>& bridgeProvider) {
        add(QString::fromStdString(bridgeProvider.name()), [&bridgeProvider](ProviderContainer& c) {
            return std::static_pointer_cast<void>(c.readShared(bridgeProvider));
        });
    }

    bool contains(const QString& bridgeProviderName) const;
    // Added names: those of bridgeOrder() in that order, then any others in the order added.
    QStringList registeredNames() const;
    // Names of bridgeOrder() no feature has added yet.
    QStringList missingNames() const;

    // Creates every added bridge in order.
    std::vector<std::shared_ptr<void>> createAll(ProviderContainer& container) const;

private:
    struct Entry {
        QString name;
        BridgeFactory factory;
    };
    std::vector<Entry> entries_;
};

inline const Provider<UserEventLogBridgeRegistry> userEventLogBridgeRegistryProvider{
    [](ProviderContainer&) { return std::make_shared<UserEventLogBridgeRegistry>(); },
    "userEventLogBridgeRegistryProvider"};

// The value of appUserEventLogBridgeProvider: holds every feature bridge while it exists.
class AppUserEventLogBridge {
public:
    explicit AppUserEventLogBridge(ProviderContainer& container);
    const QStringList& activeBridges() const { return names_; }

private:
    QStringList names_;
    std::vector<std::shared_ptr<void>> bridges_;
};

}  // namespace zv
