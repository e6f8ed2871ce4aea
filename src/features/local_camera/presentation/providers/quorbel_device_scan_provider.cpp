/*
 * Polls a discovery gateway while at least one watch token is held and turns its text answers into
 * observable state. The first watch opens a cycle, which scans at once and then on timer ticks;
 * releasing the last one, or destroying the notifier, closes it. A scan can outlast its cycle, so
 * the flags it needs live in the shared cycle object and a late answer from a closed cycle is
 * dropped. Results then flow from the scan state to the device list and on to the list of raw
 * names.
 */
#include "features/local_camera/presentation/providers/quorbel_device_scan_provider.h"

#include <exception>
#include <utility>

#include <QPointer>
#include <QTimer>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"

namespace zv {

namespace {

class QtScanTimer final : public ScanTimer {
public:
    void start(int intervalMs, std::function<void()> onTick) override {
        // Drops the callback of an earlier start; otherwise a restarted timer would call both on
        // each timeout.
        timer_.disconnect();
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(onTick));
        timer_.start(intervalMs);
    }
    void stop() override { timer_.stop(); }

private:
    QTimer timer_;
};

}  // namespace

std::unique_ptr<ScanTimer> makeQtScanTimer() { return std::make_unique<QtScanTimer>(); }

struct QuorbelDeviceScanNotifier::Cycle {
    bool disposed = false;
    bool scanning = false;
    std::unique_ptr<ScanTimer> timer;
};

QuorbelDeviceScanNotifier::QuorbelDeviceScanNotifier(QuorbelDeviceDatasource& gateway,
                                                     ScanTimerFactory timerFactory, int scanIntervalMs)
    : StateNotifier(QuorbelDeviceScanState{}),
      gateway_(gateway),
      timerFactory_(std::move(timerFactory)),
      scanIntervalMs_(scanIntervalMs) {}

QuorbelDeviceScanNotifier::~QuorbelDeviceScanNotifier() { endCycle(); }

WatchToken QuorbelDeviceScanNotifier::watch() {
    if (++watchers_ == 1) startCycle(false);
    // The token may outlive the notifier, so releasing it then does nothing.
    return WatchToken([self = QPointer<QuorbelDeviceScanNotifier>(this)] {
        if (self) self->unwatch();
    });
}

void QuorbelDeviceScanNotifier::unwatch() {
    if (watchers_ > 0 && --watchers_ == 0) endCycle();
}

void QuorbelDeviceScanNotifier::invalidate() {
    endCycle();
    if (watchers_ > 0) startCycle(true);
}

bool QuorbelDeviceScanNotifier::isScanning() const { return cycle_ && cycle_->scanning; }

void QuorbelDeviceScanNotifier::startCycle(bool keepPrevious) {
    QuorbelDeviceScanState fresh;
    if (keepPrevious) {
        // A refresh keeps showing what is known until the new scan answers.
        fresh = state();
        fresh.isLoading = true;
    }
    setState(fresh);

    auto cycle = std::make_shared<Cycle>();
    cycle->timer = timerFactory_();
    cycle_ = cycle;
    // Runs up to its first suspension before the timer starts, so the first result need not wait
    // an interval.
    scan(cycle);
    // The cycle owns the timer and the timer owns this callback; a shared pointer here would form
    // a loop that keeps the cycle alive.
    std::weak_ptr<Cycle> weak = cycle;
    cycle->timer->start(scanIntervalMs_, [this, weak] {
        if (auto c = weak.lock()) tick(c);
    });
}

void QuorbelDeviceScanNotifier::endCycle() {
    if (!cycle_) return;
    cycle_->disposed = true;
    cycle_->timer->stop();
    cycle_.reset();
}

void QuorbelDeviceScanNotifier::tick(const std::shared_ptr<Cycle>& cycle) { scan(cycle); }

QCoro::Task<> QuorbelDeviceScanNotifier::scan(std::shared_ptr<Cycle> cycle) {
    // Ticks during a running scan are skipped, not queued: at 2000 ms, a scan lasting 5000 ms
    // swallows the ticks at 2000 and 4000, and the next scan starts at 6000.
    if (cycle->disposed || cycle->scanning) co_return;
    cycle->scanning = true;
    QPointer<QuorbelDeviceScanNotifier> self(this);
    try {
        // The gateway lives for the whole run; only this notifier may be gone when it answers.
        auto discovery = gateway_.discoverDevices();
        const QStringList texts = co_await std::move(discovery);
        QList<QuorbelDiscoveredDevice> devices;
        devices.reserve(texts.size());
        for (int i = 0; i < texts.size(); ++i)
            devices.append(QuorbelDiscoveredDevice::fromDiscoveryText(i, texts[i]));
        // After the suspension the notifier may be gone or on a newer cycle, so both are checked
        // before touching members.
        if (self && !cycle->disposed) {
            setState(QuorbelDeviceScanState{false, std::move(devices), std::nullopt, state().deliveries + 1});
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        devLogError(QStringLiteral("Failed to discover Quorbel devices"),
                    QStringLiteral("QuorbelDeviceScanProvider"), errorText(error));
        if (self && !cycle->disposed) {
            // A failure discards the known devices, which empties the derived lists until a scan
            // succeeds.
            setState(QuorbelDeviceScanState{false, std::nullopt, errorText(error), state().deliveries + 1});
        }
    }
    // Reached after success and failure alike; left set, it would block all later ticks of this
    // cycle.
    cycle->scanning = false;
}

namespace {

QList<QuorbelDiscoveredDevice> devicesOf(const QuorbelDeviceScanState& scan) {
    if (scan.hasError()) return {};
    return scan.devices.value_or(QList<QuorbelDiscoveredDevice>{});
}

QStringList rawNamesOf(const QList<QuorbelDiscoveredDevice>& devices) {
    QStringList names;
    names.reserve(devices.size());
    for (const auto& d : devices) names.append(d.rawName);
    return names;
}

}  // namespace

QuorbelDiscoveredDeviceListNotifier::QuorbelDiscoveredDeviceListNotifier(QuorbelDeviceScanNotifier& scan)
    : StateNotifier(devicesOf(scan.state())), scan_(scan) {
    // A refresh keeps its devices while loading, so this list stays filled; a new watch period
    // starts without devices and clears it.
    scan_.listen(this, [this](const QuorbelDeviceScanState&, const QuorbelDeviceScanState& next) {
        setState(devicesOf(next));
    });
}

QuorbelDiscoveryStringListNotifier::QuorbelDiscoveryStringListNotifier(
    QuorbelDiscoveredDeviceListNotifier& list)
    : StateNotifier(rawNamesOf(list.state())), list_(list) {
    list_.listen(this, [this](const QList<QuorbelDiscoveredDevice>&,
                              const QList<QuorbelDiscoveredDevice>& next) { setState(rawNamesOf(next)); });
}

}  // namespace zv
