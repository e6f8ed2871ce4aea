#pragma once

#include <functional>
#include <memory>

#include <QList>

#include <qcoro/qcorotask.h>

#include "core/async/event_stream.h"
#include "embedder/encodable_value.h"
#include "zantrisdk/zn_types.h"

namespace zv {

class QuorbelDeviceDatasource;

// The camera handles and open / stream / close sequences around one firmware operation. Each
// wrapper runs a caller's progress stream (the body) inside its acquisition and release, passes
// its values and its error through, and ends after its own clean-up.
class ReconditionDeviceSessionService {
public:
    using ProgressBody = std::function<EventStream<int>(ZnCameraHandle)>;
    // How many Cypress boot-loader devices the raw USB list shows now.
    using BootDeviceCounter = std::function<QCoro::Task<int>()>;
    static constexpr int kStreamWarmUpMs = 1000;

    // Borrows the gateway. Both may go with their container while a camera step still runs: a
    // session that wakes after the service went reaches neither and fails with "The recondition
    // session service is gone"; of its clean-up only the handle's release, whose calls the handle's
    // lease keeps, still runs.
    ReconditionDeviceSessionService(QuorbelDeviceDatasource& gateway, BootDeviceCounter bootDevices,
                                    int streamWarmUpMs = kStreamWarmUpMs);

    // A fresh handle of the first maker camera, released afterwards.
    EventStream<int> withHandleStream(ProgressBody body) const;
    // The one discovered device's handle, or a synthetic handle when the SDK lists nothing (a bare
    // boot loader). Refuses to pick when more than one device is attached.
    EventStream<int> withAnyHandleStream(ProgressBody body) const;
    EventStream<int> withOpenCameraStream(ZnCameraHandle handle, ProgressBody body) const;
    // Opened, set to the smallest (MJPG preferred) format and, when it starts, streaming; stopped,
    // reset when asked, and closed afterwards.
    EventStream<int> withStreamingSessionStream(ZnCameraHandle handle, bool resetAfter,
                                                ProgressBody body) const;

    // The index of the smallest MJPG format, or of the smallest format when none is MJPG.
    static int selectBestFormat(const QList<EncodableMap>& formats);
    // -1, -2, ... for the life of the process.
    static ZnCameraHandle nextSyntheticHandle();

private:
    QuorbelDeviceDatasource& gateway_;
    BootDeviceCounter bootDevices_;
    int streamWarmUpMs_;
    // Expires with the service: its sessions' coroutines check it after every wait.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace zv
