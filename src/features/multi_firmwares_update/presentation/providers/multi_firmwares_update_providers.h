#pragma once

#include <memory>

#include <QSet>
#include <QString>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "core/state/watched_instance.h"

namespace zv {

class MultiFirmwaresUpdateNotifier;

// The batch state holder lives while a screen watches it and, through a keep-alive link, while its
// batch runs. Creating it prepares every discovered camera except the main preview's.
class MultiFirmwaresUpdateNotifierHost {
public:
    explicit MultiFirmwaresUpdateNotifierHost(ProviderContainer& container) : container_(container) {}
    ~MultiFirmwaresUpdateNotifierHost();

    // The live notifier, made when none lives; it lives while a returned handle does (shared: an
    // auto-dispose handle).
    std::shared_ptr<MultiFirmwaresUpdateNotifier> watch();
    bool isAlive() const { return live_.isAlive(); }

private:
    struct Instance;
    std::shared_ptr<Instance> create();

    ProviderContainer& container_;
    WatchedInstance<Instance> live_;
};

extern const Provider<MultiFirmwaresUpdateNotifierHost> multiFirmwaresUpdateNotifierProvider;

// Device paths of the cameras a running batch is about to flash or flashing (queued or running);
// other tools that open cameras leave them alone meanwhile. Empty outside a batch.
class MultiFirmwareFlashingCamerasNotifier : public StateNotifier<QSet<QString>> {
public:
    MultiFirmwareFlashingCamerasNotifier() : StateNotifier<QSet<QString>>(QSet<QString>{}) {}
    void setDevicePaths(QSet<QString> devicePaths) { setState(std::move(devicePaths)); }
};

extern const Provider<MultiFirmwareFlashingCamerasNotifier> multiFirmwareFlashingCamerasProvider;

}  // namespace zv
