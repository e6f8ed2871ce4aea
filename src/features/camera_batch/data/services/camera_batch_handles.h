#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/data/services/local_camera_handle_lease.h"
#include "features/local_camera/presentation/models/quorbel_discovered_device.h"
#include "zantrisdk/zn_types.h"

namespace zv {

// What a batch tool's preparer says in the developer log and in its failures.
struct CameraBatchPreparerTexts {
    QString logTag;
    // Names the camera in a lease's warnings: "<step> failed while releasing <cameraWords>: <error>".
    QString cameraWords;
    QString failedToPrepare;
    QString preparationCut;
    QString replacingDemonstration;
    // A camera to be opened again after a restart that is not in the discovery, or that answers
    // another name than before; the failure of both.
    QString missingFromDiscovery;
    QString otherCameraAtPath;
    QString cameraNotBack;
};

// The tool's failure for a message of the preparer's own.
using CameraBatchFailureFactory = std::function<std::exception_ptr(const QString& message)>;

// A camera the SDK opened for a batch tool; its handle is held by the tool's lease.
struct CameraBatchOpenedCamera {
    QuorbelDiscoveredDevice device;
    ZnCameraHandle handle;
    // As the SDK answers it, trimmed; the discovery's name when the SDK answers none.
    QString name;
    ZnCameraInterfaceType interfaceType = ZnCameraInterfaceType::unknown;
};

// The camera handles of one batch tool: the cameras being opened and the leases of the stored
// ones, their one owner. Shared with the preparations and releases still running when the
// preparer goes. A cut takes the lease of a camera
// being opened and closes its handle (once the SDK gave one; a close also ends an open still pending), and
// the preparation fails at its next step whatever the SDK answers, so that a camera whose open ends after its
// screen went is never stored or left open.
class CameraBatchHandles {
public:
    static inline const QString kCutOffMessage = QStringLiteral("Camera preparation was cut off.");

    struct Opening {
        QString devicePath;
        LocalCameraHandleLease lease;
        bool cut = false;
    };
    // shared: the preparation's coroutine and the cut both reach the camera being opened.
    using OpeningPtr = std::shared_ptr<Opening>;

    // Lists a camera being opened until it ends (at the latest when the entry goes).
    class Entry {
    public:
        Entry(std::shared_ptr<CameraBatchHandles> handles, QString devicePath);
        ~Entry() { end(); }
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        void end();
        const OpeningPtr& opening() const { return opening_; }

    private:
        // shared: the preparation's coroutine, which may outlive the preparer.
        std::shared_ptr<CameraBatchHandles> handles_;
        OpeningPtr opening_;
    };

    // Borrows the gateway while the preparer's token lives (the container that owns the gateway
    // owns the preparer too); past it, only its handle-ending calls are used.
    CameraBatchHandles(QuorbelDeviceDatasource& gateway, std::weak_ptr<const void> preparerAlive,
                       CameraBatchPreparerTexts texts, CameraBatchFailureFactory failure);

    // Initialises and opens the camera (handle, name, interface, open), checking for a cut after
    // each step. With an expected name, another camera's name fails with cameraNotBack before the
    // open. A failure has closed the handle and ended the opening.
    static QCoro::Task<CameraBatchOpenedCamera> open(std::shared_ptr<CameraBatchHandles> self,
                                                     OpeningPtr opening, QuorbelDiscoveredDevice device,
                                                     std::optional<QString> expectedName);
    // Fails with kCutOffMessage once the opening is cut or the preparer is gone.
    void throwIfCut(const Opening& opening) const;
    // The gateway for a step of a preparation; fails with kCutOffMessage once the preparer is gone,
    // as the gateway may be gone with it.
    QuorbelDeviceDatasource& gateway() const;
    // Ends the opening; its lease is kept under its path.
    void hold(const OpeningPtr& opening);
    // Ends the opening, logs the failure and closes its handle (after a cut the cut closes it).
    static QCoro::Task<> fail(std::shared_ptr<CameraBatchHandles> self, OpeningPtr opening,
                              QuorbelDiscoveredDevice device, std::exception_ptr failure);
    // Closes and releases the path's handle when it is the one held there.
    static QCoro::Task<> close(std::shared_ptr<CameraBatchHandles> self, QString devicePath,
                               ZnCameraHandle handle);
    // Marks every camera being opened cut at once, except under the kept paths, and answers the
    // leases the caller now has to close.
    std::vector<LocalCameraHandleLease> markCut(const QSet<QString>& keepPaths);
    // From now on an open fails with kCutOffMessage before it calls the SDK (the exit: the tool may
    // still be preparing its other cameras one by one, and none may be opened after its clean-up).
    void refuseOpens() { refusingOpens_ = true; }
    static QCoro::Task<> closeAll(std::vector<LocalCameraHandleLease> leases);
    // Lets go of the path's handle without any step (something else closed the camera).
    void forget(const QString& devicePath, ZnCameraHandle handle);
    int openingCount() const { return static_cast<int>(openings_.size()); }

    const CameraBatchPreparerTexts& texts() const { return texts_; }
    [[noreturn]] void raise(const QString& message) const;

private:
    QuorbelDeviceDatasource& gateway_;
    // Taken while the gateway lives: a camera opened after the preparer went is still ended.
    QuorbelDeviceDatasource::HandleEndCalls endCalls_;
    std::weak_ptr<const void> preparerAlive_;
    CameraBatchPreparerTexts texts_;
    CameraBatchFailureFactory failure_;
    QList<OpeningPtr> openings_;
    LocalCameraHandleLeasesByPath held_;
    bool refusingOpens_ = false;
};

}  // namespace zv
