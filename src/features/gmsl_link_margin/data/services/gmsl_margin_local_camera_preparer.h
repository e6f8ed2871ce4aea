#pragma once

#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "features/gmsl_link_margin/domain/entities/gmsl_margin_camera_target.h"

namespace zv {

class GmslMarginSessionStore;
class LocalCameraHandleLeasesByPath;
class QuorbelDeviceDatasource;

// Opens discovered cameras for the test through the camera SDK gateway and keeps them in the
// tool's own session store; never touches the main session. Demonstration cameras are answered
// without any SDK call.
class GmslMarginLocalCameraPreparer {
public:
    static inline const QString kDeveloperFakePathPrefix =
        QStringLiteral("developer://gmsl-link-margin/fake-");
    static constexpr int kDeveloperFakeHandleBase = -910000;

    GmslMarginLocalCameraPreparer(std::shared_ptr<QuorbelDeviceDatasource> gateway,
                                  std::shared_ptr<GmslMarginSessionStore> store);

    // Opens the camera (handle, name, interface, open; no format, no streaming) and stores its
    // bundle. A camera already stored under the path is closed first.
    QCoro::Task<GmslMarginSessionBundle> prepare(QuorbelDiscoveredDevice device);
    // Forgets the bundle and closes its camera.
    QCoro::Task<> release(GmslMarginSessionBundle bundle);
    QCoro::Task<> releaseDevicePath(QString devicePath);
    QCoro::Task<> releaseAll();
    std::optional<GmslMarginSessionBundle> getPrepared(const QString& devicePath) const;

    static bool isDeveloperFakeDevicePath(const QString& devicePath);
    // "developer://gmsl-link-margin/fake-<n>".
    static QString developerFakeDevicePath(int number);
    // "PDA-GM2-DEV-<n + 1, two digits at least>".
    static QString developerFakeDeviceName(int number);

private:
    std::shared_ptr<QuorbelDeviceDatasource> gateway_;
    std::shared_ptr<GmslMarginSessionStore> store_;
    // The open cameras' handles: their one owner, shared with the preparations and releases still
    // running when the preparer goes. The store's bundles carry only the handle values.
    std::shared_ptr<LocalCameraHandleLeasesByPath> leases_;
};

}  // namespace zv
