#pragma once

#include <functional>

#include <QString>

#include <qcoro/qcorofwd.h>

namespace zv {

// The main preview as a firmware update of its camera reaches it.
class FirmwareMainPreviewAccess {
public:
    virtual ~FirmwareMainPreviewAccess() = default;
    // Runs work while nothing else may open, close, start or stop the main camera.
    virtual QCoro::Task<void> runExclusive(std::function<QCoro::Task<void>()> work) = 0;
    // Inside runExclusive only: stops the main preview of the device through the preview's own
    // in-transaction stop. False when there is no such stop for the device; the caller then stops
    // the stream itself.
    virtual QCoro::Task<bool> stopPreviewInTransaction(QString devicePath) = 0;
    // Clears the main camera selection (its preview stops and its session is released). False
    // when nothing in this build can clear it.
    virtual bool clearSelection() = 0;
};

}  // namespace zv
