#pragma once

#include <memory>

#include <QList>
#include <QStringList>

#include "core/di/provider_container.h"
#include "core/di/watch_token.h"
#include "core/state/state_notifier.h"
#include "features/cross_feature_camera/domain/entities/cross_feature_camera_option.h"

namespace zv {

class BralixDiscoveryStartup;
class BralixEntity;
class BralixNotifier;
class QuorbelDeviceScanNotifier;
class QuorbelDiscoveredDeviceListNotifier;
struct QuorbelDiscoveredDevice;

// The local devices of the scan in scan order, then the Bralix cameras in discovery order; nothing
// merged or removed.
QList<CrossFeatureCameraOption> crossFeatureCameraOptionsFrom(const QList<QuorbelDiscoveredDevice>& local,
                                                              const QList<BralixEntity>& bralix);

// The one list of cameras the user can choose from. Rebuilt whole on every change of the local
// device list or of the Bralix state, and every rebuild is news, equal values included. While
// watched it keeps the local scan running; the first watch of each watch period also makes sure the
// background Bralix discovery runs.
class CrossFeatureCameraOptionsNotifier : public ReplacingStateNotifier<QList<CrossFeatureCameraOption>> {
public:
    CrossFeatureCameraOptionsNotifier(BralixDiscoveryStartup& startup,
                                      QuorbelDiscoveredDeviceListNotifier& local, BralixNotifier& bralix);
    ~CrossFeatureCameraOptionsNotifier() override;

    [[nodiscard]] WatchToken watch();
    int watcherCount() const { return watchers_; }

private:
    void unwatch();
    void rebuild();

    BralixDiscoveryStartup& startup_;
    QuorbelDiscoveredDeviceListNotifier& local_;
    BralixNotifier& bralix_;
    int watchers_ = 0;
    WatchToken startupWatch_;
    WatchToken localWatch_;
};

// The options' display names, in option order.
class CrossFeatureCameraDisplayNameListNotifier : public StateNotifier<QStringList> {
public:
    explicit CrossFeatureCameraDisplayNameListNotifier(CrossFeatureCameraOptionsNotifier& options);
    [[nodiscard]] WatchToken watch();

private:
    CrossFeatureCameraOptionsNotifier& options_;
};

// True while the local scan loads, a rescan included; Bralix discovery does not count.
class CrossFeatureCameraOptionsLoadingNotifier : public StateNotifier<bool> {
public:
    explicit CrossFeatureCameraOptionsLoadingNotifier(QuorbelDeviceScanNotifier& scan);
    [[nodiscard]] WatchToken watch();

private:
    QuorbelDeviceScanNotifier& scan_;
};

std::shared_ptr<CrossFeatureCameraOptionsNotifier> createCrossFeatureCameraOptions(ProviderContainer& c);
std::unique_ptr<CrossFeatureCameraDisplayNameListNotifier> createCrossFeatureCameraDisplayNameList(
    ProviderContainer& c);
std::shared_ptr<CrossFeatureCameraOptionsLoadingNotifier> createCrossFeatureCameraOptionsLoading(
    ProviderContainer& c);

// This and the loading flag are shared until the camera information panel borrows them by reference.
inline const Provider<CrossFeatureCameraOptionsNotifier> crossFeatureCameraOptionsProvider{
    createCrossFeatureCameraOptions, "crossFeatureCameraOptionsProvider"};

inline const Provider<CrossFeatureCameraDisplayNameListNotifier> crossFeatureCameraDisplayNameListProvider{
    createCrossFeatureCameraDisplayNameList, "crossFeatureCameraDisplayNameListProvider"};

inline const Provider<CrossFeatureCameraOptionsLoadingNotifier> isCrossFeatureCameraOptionsLoadingProvider{
    createCrossFeatureCameraOptionsLoading, "isCrossFeatureCameraOptionsLoadingProvider"};

}  // namespace zv
