#pragma once

#include <QString>

#include "features/camera_batch/data/services/camera_batch_preparer.h"
#include "features/gmsl_link_margin/domain/entities/gmsl_margin_camera_target.h"

namespace zv {

class GmslMarginSessionStore;

// Opens discovered cameras for the test (handle, name, interface, open; no format, no streaming)
// and keeps them in the tool's own session store; never touches the main session.
class GmslMarginLocalCameraPreparer : public CameraBatchPreparer<GmslMarginSessionBundle> {
public:
    static inline const QString kDeveloperFakePathPrefix =
        QStringLiteral("developer://gmsl-link-margin/fake-");
    static constexpr int kDeveloperFakeHandleBase = -910000;

    // Borrows the gateway and the store.
    GmslMarginLocalCameraPreparer(QuorbelDeviceDatasource& gateway, GmslMarginSessionStore& store);

    static bool isDeveloperFakeDevicePath(const QString& devicePath);
    // "developer://gmsl-link-margin/fake-<n>".
    static QString developerFakeDevicePath(int number);
    // "PDA-GM2-DEV-<n + 1, two digits at least>".
    static QString developerFakeDeviceName(int number);
};

}  // namespace zv
