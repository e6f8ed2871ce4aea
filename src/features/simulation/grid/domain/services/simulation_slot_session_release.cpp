/*
 * Winds down one session according to its kind, awaiting each asynchronous step before the next. A
 * network camera takes at most one stop request. A local camera goes through worker stop, SDK
 * stop, return of texture references and release of the handle, in that order, and a failure of
 * the worker stop is kept aside until the handle has been released.
 */
#include "features/simulation/grid/domain/services/simulation_slot_session_release.h"

#include <exception>
#include <optional>

#include <QString>

#include "features/bralix/domain/usecases/stop_streaming_session_usecase.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/domain/repositories/local_camera_simulation_repository.h"
#include "features/local_camera/domain/services/streaming/local_camera_stream_orchestrator.h"
#include "features/simulation/grid/domain/entities/simulation_slot_session.h"
#include "features/simulation/grid/domain/services/simulation_slot_texture_holds.h"
#include "features/video_texture/domain/services/video_texture_registry.h"

namespace zv {

QCoro::Task<> SimulationSlotSessionRelease::operator()(std::shared_ptr<const SimulationSlotSession> session,
                                                       bool deviceDisconnected) const {
    if (auto bralix = std::dynamic_pointer_cast<const BralixSimulationSlotSession>(session)) {
        const auto record = bralix->camera();
        // Goes by the streaming state in the session's own record; a record that shows no stream
        // gets no stop request.
        if (deviceDisconnected || !record->isStreaming()) co_return;
        const QString ip = record->ip();
        const int port = record->port();
        auto stopping = c_.stopBralixSession(true, ip, port);
        co_await std::move(stopping);
        co_return;
    }
    const auto local = std::dynamic_pointer_cast<const LocalSimulationSlotSession>(session);
    if (!local) co_return;
    const int slotIndex = local->slotIndex();
    const QString devicePath = local->camera()->devicePath();
    const ZnCameraHandle handle = local->cameraSession().handle;
    std::exception_ptr failure;
    try {
        // The key joins slot index and device path, so a stream running under another key is not
        // the one stopped.
        const LocalCameraStreamKey key = LocalCameraStreamKey::simulationSlot(slotIndex, devicePath);
        if (c_.orchestrator.isStreaming(key)) {
            auto stopping = c_.orchestrator.stop(key);
            co_await std::move(stopping);
        }
    } catch (...) {
        // A handler cannot contain co_await, so the exception is only stored here and the
        // remaining steps run after the block.
        failure = std::current_exception();
    }
    if (!deviceDisconnected) {
        // An error here is dropped so that the textures and the handle are still given back.
        try {
            auto sdkStop = c_.gateway.stopStreaming(handle);
            co_await std::move(sdkStop);
        } catch (...) {
        }
    }
    // Only references the slot holds: the device path is the main preview's key too.
    while (const std::optional<QString> held = c_.textureHolds.take(slotIndex)) c_.textures.release(*held);
    // Comes after the SDK stop, which still needs the handle, and runs after a disconnect too.
    auto releasing = c_.localCameras.releaseSimulationHandle(handle);
    co_await std::move(releasing);
    // The caller learns of the failed worker stop only now, with the later steps behind it.
    if (failure) std::rethrow_exception(failure);
}

}  // namespace zv
