#include "features/multi_firmwares_update/data/services/multi_firmware_local_camera_preparer.h"

#include "core/errors/failures.h"
#include "core/utils/app_logger.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/data/dto/local_camera_format_dto.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_developer_fakes.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_session_store.h"

namespace zv {

namespace {

const QString kMultiFwPreparerTag = QStringLiteral("MultiFirmwareLocalCameraPreparer");

FirmwareLocalCameraContext multiFwContext(const QString& devicePath, const QString& name,
                                          ZnCameraInterfaceType interfaceType,
                                          QList<LocalCameraFormatEntity> formats) {
    FirmwareLocalCameraContext context;
    context.devicePath = devicePath;
    context.deviceName = name;
    context.cameraName = name;
    context.productName = extractSimplifiedFirmwareName(name);
    context.interfaceType = interfaceType;
    context.formats = std::move(formats);
    context.isUnknownBoot = name.contains(QLatin1String("UnknownBoot"));
    return context;
}

QCoro::Task<MultiFirmwareSessionBundle> finishMultiFwCamera(std::shared_ptr<QuorbelDeviceDatasource> gateway,
                                                            CameraBatchOpenedCamera opened) {
    auto readFormats = gateway->getFormatList(opened.handle);
    const QList<EncodableMap> maps = co_await std::move(readFormats);
    const QuorbelDiscoveredDevice& device = opened.device;
    LocalCameraDescriptor descriptor{opened.name, device.devicePath, device.index, device.rawName};
    LocalCameraSession session{QStringLiteral("multi-fw-") + device.devicePath, descriptor,
                               opened.interfaceType, opened.handle, true};
    co_return MultiFirmwareSessionBundle{device, descriptor, session,
                                         multiFwContext(device.devicePath, opened.name, opened.interfaceType,
                                                        localCameraFormatsFromMaps(maps))};
}

MultiFirmwareSessionBundle multiFwFakeBundle(const QuorbelDiscoveredDevice& device) {
    const int n = MultiFirmwareDeveloperFakes::number(device);
    const MultiFirmwareDeveloperFakes::Camera fake = MultiFirmwareDeveloperFakes::camera(n);
    LocalCameraDescriptor descriptor{fake.name, device.devicePath, device.index, device.rawName};
    LocalCameraSession session{QStringLiteral("multi-fw-dev-fake-") + QString::number(n), descriptor,
                               fake.interfaceType,
                               ZnCameraHandle{-(MultiFirmwareDeveloperFakes::kHandleBase + n)}, true};
    FirmwareLocalCameraContext context =
        multiFwContext(device.devicePath, fake.name, fake.interfaceType,
                       {LocalCameraFormatEntity{0, 0, 640, 480, 30, ZnImageFormat::mjpg}});
    context.isUnknownBoot = false;
    return MultiFirmwareSessionBundle{device, descriptor, session, context};
}

CameraBatchPreparer<MultiFirmwareSessionBundle>::Steps multiFwPreparerSteps() {
    CameraBatchPreparer<MultiFirmwareSessionBundle>::Steps steps;
    steps.texts.logTag = kMultiFwPreparerTag;
    steps.texts.cameraWords = QStringLiteral("multi-firmware camera");
    steps.texts.failedToPrepare = QStringLiteral("Failed to prepare multi-firmware camera");
    steps.texts.preparationCut = QStringLiteral("Multi-firmware camera preparation cut off");
    steps.texts.replacingDemonstration = QStringLiteral("Replacing developer fake multi-firmware camera");
    steps.texts.missingFromDiscovery =
        QStringLiteral("Camera is missing from discovery after the firmware update");
    steps.texts.otherCameraAtPath =
        QStringLiteral("Another camera answers at the device path after the firmware update");
    steps.texts.cameraNotBack = MultiFirmwareLocalCameraPreparer::kNotBackMessage;
    steps.failure = [](const QString& message) { return std::make_exception_ptr(Failure(message)); };
    steps.isDemonstration = &MultiFirmwareDeveloperFakes::isFakeDevicePath;
    steps.demonstration = &multiFwFakeBundle;
    steps.finish = &finishMultiFwCamera;
    return steps;
}

}  // namespace

MultiFirmwareLocalCameraPreparer::MultiFirmwareLocalCameraPreparer(
    std::shared_ptr<QuorbelDeviceDatasource> gateway, std::shared_ptr<MultiFirmwareSessionStore> store)
    : CameraBatchPreparer<MultiFirmwareSessionBundle>(std::move(gateway), std::move(store),
                                                      multiFwPreparerSteps()) {}

QCoro::Task<MultiFirmwareSessionBundle> MultiFirmwareLocalCameraPreparer::prepareAgain(
    MultiFirmwareSessionBundle previous) {
    const QString expectedName = previous.context.deviceName;
    return reopen(std::move(previous), expectedName);
}

void MultiFirmwareLocalCameraPreparer::detachAfterUvcReset(const QString& devicePath) {
    const auto bundle = detach(devicePath);
    if (!bundle) return;
    devLogInfo(QStringLiteral("Detached multi-firmware camera session after UVC reset"), kMultiFwPreparerTag,
               LogData{{QStringLiteral("devicePath"), devicePath},
                       {QStringLiteral("handle"), bundle->session.handle.value}});
}

bool MultiFirmwareLocalCameraPreparer::isDeveloperFakeDevicePath(const QString& devicePath) {
    return MultiFirmwareDeveloperFakes::isFakeDevicePath(devicePath);
}

}  // namespace zv
