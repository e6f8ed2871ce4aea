#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "core/di/watch_token.h"
#include "core/state/state_notifier.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/presentation/models/quorbel_discovered_device.h"

namespace zv {

class QuorbelDeviceDatasource;

// A repeating tick; tests replace it with one they tick by hand.
class ScanTimer {
public:
    virtual ~ScanTimer() = default;
    virtual void start(int intervalMs, std::function<void()> onTick) = 0;
    virtual void stop() = 0;
};
using ScanTimerFactory = std::function<std::unique_ptr<ScanTimer>()>;
std::unique_ptr<ScanTimer> makeQtScanTimer();

// Loading until the first scan of a watch period ends; then the latest successful list, or the
// error of a failed scan until the next success.
struct QuorbelDeviceScanState {
    bool isLoading = true;
    std::optional<QList<QuorbelDiscoveredDevice>> devices;
    std::optional<QString> error;
    // Results delivered in this watch period: an unchanged list is still news.
    int deliveries = 0;

    bool hasError() const { return error.has_value(); }
    friend bool operator==(const QuorbelDeviceScanState&, const QuorbelDeviceScanState&) = default;
};

// Scans for cameras at once and then every interval, but only while watched. Dropping the last
// watch ends the cycle; the next watch starts a new one with an immediate scan.
class QuorbelDeviceScanNotifier : public StateNotifier<QuorbelDeviceScanState> {
public:
    static constexpr int kScanIntervalMs = 2000;

    explicit QuorbelDeviceScanNotifier(QuorbelDeviceDatasource& gateway,
                                       ScanTimerFactory timerFactory = makeQtScanTimer,
                                       int scanIntervalMs = kScanIntervalMs);
    ~QuorbelDeviceScanNotifier() override;

    [[nodiscard]] WatchToken watch();
    // Ends the current cycle; while watched a new one starts at once with a fresh scan.
    void invalidate();

    bool isScanning() const;
    int watcherCount() const { return watchers_; }

private:
    struct Cycle;

    void unwatch();
    void startCycle(bool keepPrevious);
    void endCycle();
    void tick(const std::shared_ptr<Cycle>& cycle);
    QCoro::Task<> scan(std::shared_ptr<Cycle> cycle);

    QuorbelDeviceDatasource& gateway_;
    ScanTimerFactory timerFactory_;
    int scanIntervalMs_;
    int watchers_ = 0;
    // shared: a scan still running holds its cycle, ended or not, until the SDK answers
    std::shared_ptr<Cycle> cycle_;
};

// The devices of the latest scan; empty before the first list and while the scan holds an error.
class QuorbelDiscoveredDeviceListNotifier : public StateNotifier<QList<QuorbelDiscoveredDevice>> {
public:
    explicit QuorbelDiscoveredDeviceListNotifier(QuorbelDeviceScanNotifier& scan);
    // Watching the list keeps the scan running.
    [[nodiscard]] WatchToken watch() { return scan_.watch(); }

private:
    QuorbelDeviceScanNotifier& scan_;
};

// The discovery text of every listed device, in order.
class QuorbelDiscoveryStringListNotifier : public StateNotifier<QStringList> {
public:
    explicit QuorbelDiscoveryStringListNotifier(QuorbelDiscoveredDeviceListNotifier& list);
    [[nodiscard]] WatchToken watch() { return list_.watch(); }

private:
    QuorbelDiscoveredDeviceListNotifier& list_;
};

inline const Provider<QuorbelDeviceScanNotifier> quorbelDeviceScanProvider{
    [](ProviderContainer& c) {
        return std::make_unique<QuorbelDeviceScanNotifier>(c.read(quorbelDeviceDatasourceProvider));
    },
    "quorbelDeviceScanProvider"};

// Shared until the firmware batch and the GMSL margin test borrow it by reference.
inline const Provider<QuorbelDiscoveredDeviceListNotifier> quorbelDiscoveredDeviceListProvider{
    [](ProviderContainer& c) {
        return std::make_shared<QuorbelDiscoveredDeviceListNotifier>(c.read(quorbelDeviceScanProvider));
    },
    "quorbelDiscoveredDeviceListProvider"};

inline const Provider<QuorbelDiscoveryStringListNotifier> quorbelDiscoveryStringListProvider{
    [](ProviderContainer& c) {
        return std::make_unique<QuorbelDiscoveryStringListNotifier>(
            c.read(quorbelDiscoveredDeviceListProvider));
    },
    "quorbelDiscoveryStringListProvider"};

}  // namespace zv
