#pragma once

#include <memory>
#include <optional>

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include "features/multi_firmwares_update/domain/entities/multi_firmware_session_bundle.h"

namespace zv {

class MultiFirmwareSessionStore;
class QuorbelDeviceDatasource;
struct MultiFwOpenings;

// Opens discovered cameras as batch sessions of their own through the camera SDK gateway and keeps
// them in the batch session store. Demonstration cameras are answered without any SDK call.
class MultiFirmwareLocalCameraPreparer {
public:
    static inline const QString kNotBackMessage =
        QStringLiteral("Camera did not come back after the firmware update.");
    static inline const QString kCutOffMessage = QStringLiteral("Camera preparation was cut off.");

    MultiFirmwareLocalCameraPreparer(std::shared_ptr<QuorbelDeviceDatasource> gateway,
                                     std::shared_ptr<MultiFirmwareSessionStore> store);

    // Opens the camera (a camera already stored under its path is closed first) and stores its
    // bundle. Fails with the gateway's error, leaving nothing open and nothing stored.
    QCoro::Task<MultiFirmwareSessionBundle> prepare(QuorbelDiscoveredDevice device);
    // Opens the camera of a bundle again after a flash restarted it. A restarted camera may come
    // back at another discovery index, so it is looked up by device path in a fresh discovery, and
    // its name is checked before it is opened; fails with kNotBackMessage when it is not there.
    QCoro::Task<MultiFirmwareSessionBundle> prepareAgain(MultiFirmwareSessionBundle previous);
    // Forgets the bundle and closes and releases its handle; never fails.
    QCoro::Task<> release(MultiFirmwareSessionBundle bundle);
    QCoro::Task<> releaseDevicePath(QString devicePath);
    // Every stored camera and every camera still being opened (see cutPreparations).
    QCoro::Task<> releaseAll();
    // Closes and releases every camera still being opened, except under the kept paths; each such
    // preparation fails with kCutOffMessage whatever the SDK answers later, storing nothing.
    QCoro::Task<> cutPreparations(const QSet<QString>& keepPaths = {});
    int preparationsInProgress() const;
    // Forgets the path's bundle without touching the camera (a bridge reset already closed it).
    void detachAfterUvcReset(const QString& devicePath);
    std::optional<MultiFirmwareSessionBundle> getPrepared(const QString& devicePath) const;

    static bool isDeveloperFakeDevicePath(const QString& devicePath);

private:
    std::shared_ptr<QuorbelDeviceDatasource> gateway_;
    std::shared_ptr<MultiFirmwareSessionStore> store_;
    // The cameras being opened and the leases of the stored ones; shared with the preparations and
    // releases still running when the preparer goes.
    std::shared_ptr<MultiFwOpenings> openings_;
};

}  // namespace zv
