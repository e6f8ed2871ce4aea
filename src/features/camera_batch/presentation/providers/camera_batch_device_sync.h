#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "features/local_camera/presentation/models/quorbel_discovered_device.h"

namespace zv {

// The discovered-device lists a batch tool is handed, applied one at a time: only the newest
// waiting list is applied, after the one being applied and only while the tool may apply one (not
// while its batch runs). A refresh asked for with any waiting list goes with the next one applied.
class CameraBatchDeviceSync : public QObject {
public:
    using Apply = std::function<QCoro::Task<>(QList<QuorbelDiscoveredDevice> devices, bool refresh)>;

    // failureLog: what the developer log says, under the tag, when applying a list fails.
    CameraBatchDeviceSync(QString tag, QString failureLog, std::function<bool()> mayApply, Apply apply);

    // Keeps the list (in place of a waiting one) and applies it when nothing else is applied.
    void take(QList<QuorbelDiscoveredDevice> devices, bool refresh);
    // Applies the waiting list, if any, when nothing is being applied and the tool may.
    void startIfIdle();
    // Forgets the waiting list.
    void dropWaiting() { waiting_.reset(); }
    bool isRunning() const { return running_; }

private:
    static QCoro::Task<> drain(QPointer<CameraBatchDeviceSync> self);

    QString tag_;
    QString failureLog_;
    std::function<bool()> mayApply_;
    Apply apply_;
    bool running_ = false;
    bool refreshWaiting_ = false;
    std::optional<QList<QuorbelDiscoveredDevice>> waiting_;
};

}  // namespace zv
