#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/data/dto/local_camera_simulation_details_dto.h"
#include "features/local_camera/data/services/local_camera_handle_lease.h"
#include "features/local_camera/domain/repositories/local_camera_stream_preference_repository.h"
#include "features/local_camera/domain/services/local_camera_format_selector.h"
#include "features/local_camera/domain/services/local_camera_main_session_factory.h"
#include "features/local_camera/domain/services/streaming/local_camera_stream_orchestrator.h"

namespace zv {

class LocalCameraMainSessionFactoryImpl final : public LocalCameraMainSessionFactory {
public:
    LocalCameraMainSessionFactoryImpl(QuorbelDeviceDatasource& gateway,
                                      LocalCameraStreamPreferenceRepository& preferences,
                                      LocalCameraStreamOrchestrator& orchestrator,
                                      LocalCameraFormatSelector selector = {});

    QCoro::Task<MainLocalCameraSession> acquireMainSession(LocalCameraDescriptor descriptor) override;
    QCoro::Task<> releaseMainSession(LocalCameraSession session, LocalCameraStreamStopReason reason) override;

    LocalCameraStreamOrchestrator& orchestrator() const { return orchestrator_; }

private:
    QCoro::Task<std::shared_ptr<const PreparedLocalCamera>> prepareCamera(LocalCameraDescriptor descriptor,
                                                                          ZnCameraHandle handle);

    QuorbelDeviceDatasource& gateway_;
    LocalCameraStreamPreferenceRepository& preferences_;
    LocalCameraStreamOrchestrator& orchestrator_;
    LocalCameraFormatSelector selector_;
    // The handles of the sessions acquired here, by handle value: their one owner. Sessions and
    // their copies carry only the value.
    std::map<int, LocalCameraHandleLease> leases_;
};

// The camera's boot data for header version 2 or 3, as the SDK gives it; none for any other
// version, without asking the SDK.
QCoro::Task<std::optional<EncodableMap>> readLocalCameraBootdata(QuorbelDeviceDatasource& gateway,
                                                                 ZnCameraHandle handle, int headerVersion);

// The gateway for one call. A reading of several calls asks for it again before each one: its holder
// may go while a call waits, and the access then fails (instead of answering a gateway that is gone).
using LocalCameraGatewayAccess = std::function<QuorbelDeviceDatasource&()>;

// Header version, boot data and (USB only) hardware id of an opened camera. A failing step is
// handed to onFailure with its label ("header version", "bootdata", "hardware ID") and skipped; a
// failed access to the gateway ends the reading with its error.
QCoro::Task<LocalCameraSimulationDetailsDto> loadLocalCameraDetails(
    LocalCameraGatewayAccess gateway, ZnCameraHandle handle, bool isUsb,
    std::function<void(const QString& label, const std::exception_ptr& error)> onFailure);

// The prepared camera of an opened handle: boot data, hardware id and, per kind, USB speed and
// firmware versions. A failing optional read goes to onFailure with its label and is skipped.
// Null for an interface that is neither USB nor MIPI.
QCoro::Task<std::shared_ptr<const PreparedLocalCamera>> buildPreparedLocalCamera(
    QuorbelDeviceDatasource& gateway, ZnCameraHandle handle, QString name, QString devicePath,
    ZnCameraInterfaceType interfaceType, QList<LocalCameraFormatEntity> formats, std::optional<int> selected,
    std::function<void(const QString& label, const std::exception_ptr& error)> onFailure);

}  // namespace zv
