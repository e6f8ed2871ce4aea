#pragma once

#include <functional>
#include <memory>

#include "features/recondition_tool/domain/repositories/firmware_repository.h"

namespace zv {
class QuorbelDeviceDatasource;
class ReconditionFirmwareResolver;
class ReconditionDeviceSessionService;
class SensorFirmwareFlashService;
}  // namespace zv

// Its own namespace: the firmware management feature has a repository of the same name.
namespace zv::recondition {

// Pauses of the recondition flashes, in milliseconds; tests shorten them.
struct FirmwareRepositoryPauses {
    int fx3Stages = 1000;
    int simulatedUsbStep = 10;
    int simulatedPreFlashStep = 8;
    int simulatedSensorWait = 3000;
    int simulatedSensorStep = 6;
};

// Builds each recondition firmware operation from the session service's handle and camera
// sequences, the resolver's files and the SDK's flashing calls.
class FirmwareRepositoryImpl final : public FirmwareRepository {
public:
    using TestMode = std::function<bool()>;
    static constexpr int kFx3SpiTarget = 3;
    static constexpr int kFx3RamTarget = 1;
    static constexpr const char* kFx3ProgrammerAsset = "assets/firmware/driver/CyBootProgrammer.img";

    using Pauses = FirmwareRepositoryPauses;

    // fx3ProgrammerPath: the installed programmer image as an absolute path (default: the asset
    // beside the program), so the SDK's working folder does not matter.
    // Borrows the gateway, the resolver and the sessions. They may go with the container while an
    // operation waits: an operation that wakes after the repository went reaches none of them (nor
    // the test mode) and fails with "The recondition firmware repository is gone".
    FirmwareRepositoryImpl(QuorbelDeviceDatasource& gateway, ReconditionFirmwareResolver& resolver,
                           ReconditionDeviceSessionService& sessions, TestMode testMode,
                           Pauses pauses = Pauses(), QString fx3ProgrammerPath = QString());
    ~FirmwareRepositoryImpl() override;

    EventStream<int> updateUsbFirmware(CameraSeries series) override;
    EventStream<int> updateFx3Device(CameraSeries series) override;
    EventStream<int> updateFx3ProgrammerDevice(CameraSeries series) override;
    EventStream<int> updateSd3Device(CameraSeries series) override;
    EventStream<int> preFlashSensorFirmware(CameraSeries series) override;
    EventStream<int> updateQuorbelUsbCameraSensorFirmwareAutoPath(CameraSeries series) override;
    QCoro::Task<int> listedMakerCameraCount() override;

    // "TI" / "NXP" from the pre-flash image that took, none when it tells nothing.
    static std::optional<QString> mcuFromPreFlashPath(const std::optional<QString>& path);
    // The candidates under the detected MCU's folder; all of them when none is or nothing matches.
    static QStringList filterByDetectedMcu(const QStringList& paths, const std::optional<QString>& mcu);

    struct Parts;

private:
    // Here, not with the parts: it borrows the gateway, so it goes with the repository.
    std::unique_ptr<SensorFirmwareFlashService> flash_;
    // shared: the recondition flows still running hold it.
    std::shared_ptr<Parts> parts_;
    // Expires with the repository: the flows check it after every wait.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace zv::recondition
