#pragma once

#include <memory>

#include <QHash>
#include <QString>

#include "features/camera_batch/data/services/camera_batch_preparer.h"
#include "features/multi_firmwares_update/domain/entities/multi_firmware_session_bundle.h"

namespace zv {

class MultiFirmwareSessionStore;

// Opens discovered cameras as batch sessions of their own (handle, name, interface, open, formats)
// and keeps them in the batch session store.
class MultiFirmwareLocalCameraPreparer : public CameraBatchPreparer<MultiFirmwareSessionBundle> {
public:
    static inline const QString kNotBackMessage =
        QStringLiteral("Camera did not come back after the firmware update.");

    // Borrows the gateway and the store.
    MultiFirmwareLocalCameraPreparer(QuorbelDeviceDatasource& gateway, MultiFirmwareSessionStore& store);

    // Opens the camera of a bundle again after a flash restarted it, if it still answers its name
    // and, when it had one at its preparation, its unique id (cameras of one model share their
    // name); fails with kNotBackMessage otherwise, leaving nothing open.
    QCoro::Task<MultiFirmwareSessionBundle> prepareAgain(MultiFirmwareSessionBundle previous);
    // Forgets the path's bundle without touching the camera (a bridge reset already closed it).
    void detachAfterUvcReset(const QString& devicePath);

    static bool isDeveloperFakeDevicePath(const QString& devicePath);

    // By device path, the unique id a camera being opened again must report; read by the step that
    // finishes an opened camera.
    using ExpectedUids = QHash<QString, QString>;

private:
    MultiFirmwareLocalCameraPreparer(QuorbelDeviceDatasource& gateway, MultiFirmwareSessionStore& store,
                                     std::shared_ptr<ExpectedUids> expectedUids);

    // shared: the finishing step and a reopening still running read it past the preparer.
    std::shared_ptr<ExpectedUids> expectedUids_;
};

}  // namespace zv
