#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/firmware_management/domain/entities/firmware_information.h"
#include "features/firmware_management/domain/entities/firmware_local_camera_context.h"
#include "features/firmware_management/domain/entities/firmware_records.h"
#include "features/local_camera/presentation/models/quorbel_discovered_device.h"
#include "features/multi_firmwares_update/domain/entities/multi_firmware_camera_row.h"

namespace zv {

class FirmwareRepository;
class GetFirmwareVersionDetailUseCase;
class GetFirmwareVersionsUseCase;
class MultiFirmwareLocalCameraPreparer;

// Opens a camera for the batch and builds its ready row: current versions, the catalogue's
// versions (beta first in developer mode), the initial targets and their artifacts. Readings that
// fail show as "N/A", empty lists or missing artifacts; only a camera that cannot be opened fails.
class PrepareMultiFirmwareCameraUseCase {
public:
    static constexpr int kDefaultReadTimeoutMs = 3000;

    // Borrows what it is given: all of it lives for the run.
    PrepareMultiFirmwareCameraUseCase(MultiFirmwareLocalCameraPreparer& preparer,
                                      FirmwareRepository& repository,
                                      const GetFirmwareVersionsUseCase& versions,
                                      const GetFirmwareVersionDetailUseCase& detail,
                                      FirmwareCameraPolicy policy = {},
                                      int readTimeoutMs = kDefaultReadTimeoutMs);

    // A demonstration camera in developer mode gets its made-up row and session, opening nothing.
    QCoro::Task<MultiFirmwareCameraRow> operator()(QuorbelDiscoveredDevice device, bool developerMode) const;
    // The row of a camera that is already open (also the main preview's camera, through its handle).
    QCoro::Task<MultiFirmwareCameraRow> prepareCameraContextRow(FirmwareLocalCameraContext camera,
                                                                QuorbelDiscoveredDevice device,
                                                                bool developerMode) const;
    // The first artifact of the version, or nothing (also on failure). A demonstration camera's
    // artifact is made up here: the catalogue knows no such camera.
    QCoro::Task<std::optional<FirmwareArtifact>> loadArtifact(FirmwareLocalCameraContext camera,
                                                              FirmwareKind kind,
                                                              FirmwareVersion version) const;

private:
    MultiFirmwareLocalCameraPreparer& preparer_;
    FirmwareRepository& repository_;
    const GetFirmwareVersionsUseCase& versions_;
    const GetFirmwareVersionDetailUseCase& detail_;
    FirmwareCameraPolicy policy_;
    int readTimeoutMs_;
    // Shared only to hand its running readings a weak token: they check it after each await.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace zv
