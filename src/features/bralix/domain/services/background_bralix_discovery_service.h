#pragma once

#include <functional>

#include <QList>
#include <QString>

#include <qcoro/qcorofwd.h>

namespace zv {

class BralixEntity;

struct BackgroundBralixDiscoveryConfig {
    // Between the starts of two runs; a run itself listens 5 s.
    int intervalMs = 5000;
};

// Repeats the discovery scan in the background and hands every result over whole.
class BackgroundBralixDiscoveryService {
public:
    // The cameras of the latest run, also when it found none.
    using DevicesCallback = std::function<void(const QList<BralixEntity>& devices)>;
    using ErrorCallback = std::function<void(const QString& message)>;

    virtual ~BackgroundBralixDiscoveryService() = default;

    // Starts one run at once and one per interval; a second start while running is ignored.
    virtual QCoro::Task<void> start(BackgroundBralixDiscoveryConfig config, DevicesCallback onDevices,
                                    ErrorCallback onError) = 0;
    // Drops the callbacks, so a run still listening delivers nothing.
    virtual QCoro::Task<void> stop() = 0;
    virtual bool isRunning() const = 0;
};

}  // namespace zv
