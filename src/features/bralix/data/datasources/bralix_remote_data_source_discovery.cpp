// The UDP discovery of the Bralix data source.
#include <memory>
#include <utility>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/bralix/data/datasources/bralix_discovery_scan.h"
#include "features/bralix/data/datasources/bralix_remote_data_source_impl.h"

namespace zv {

namespace {

struct LaterDeleter {
    void operator()(BralixDiscoveryScan* scan) const {
        scan->abandon();
        scan->deleteLater();
    }
};

}  // namespace

QCoro::Task<std::vector<BralixModel>> BralixRemoteDataSource::discoverDevices(
    // NOLINTNEXTLINE(performance-unnecessary-value-param): by value as overrides keep it
    int windowMs, std::function<void(const BralixModel&)> /*onFound: not told*/) {
    return discoverDevices(windowMs);
}

QCoro::Task<std::vector<BralixModel>> BralixRemoteDataSourceImpl::discoverDevices(int windowMs) {
    return discoverDevices(windowMs, {});
}

QCoro::Task<std::vector<BralixModel>> BralixRemoteDataSourceImpl::discoverDevices(
    int windowMs, std::function<void(const BralixModel&)> onFound) {
    // Read before the first wait: the scan never touches this object again.
    const BralixDiscoverySettings settings = discovery_;
    std::unique_ptr<BralixDiscoveryScan, LaterDeleter> scan(new BralixDiscoveryScan(
        settings.port, windowMs, settings.maxObjectsPerDatagram, settings.maxCamerasPerScan));
    try {
        scan->open(bralixDiscoveryRoutes(settings));
    } catch (...) {
        devLogError(QStringLiteral("Bralix discovery failed"), QStringLiteral("BralixDataSource"),
                    errorText(std::current_exception()));
        throw;
    }
    scan->setOnFound(std::move(onFound));
    scan->send();
    scan->listen();
    if (!scan->isCompleted()) {
        // This object is not touched after the wait: the entry clears itself with the scan.
        scans_.removeAll(nullptr);
        scans_.append(scan.get());
        auto done = qCoro(scan.get(), &BralixDiscoveryScan::completed);
        co_await std::move(done);
    }
    std::vector<BralixModel> found = scan->takeFound();
    co_return found;
}

void BralixRemoteDataSourceImpl::endDiscoveries() {
    const QList<QPointer<BralixDiscoveryScan>> scans = std::exchange(scans_, {});
    for (const QPointer<BralixDiscoveryScan>& scan : scans) {
        if (scan) scan->endWindow();
    }
}

}  // namespace zv
