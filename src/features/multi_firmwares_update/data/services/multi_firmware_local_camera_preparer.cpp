/*
 * Supplies the batch preparer base with the steps particular to firmware updates, and reopens a
 * camera after a flash with a check that the same unit answers. multiFwPreparerSteps gives the
 * base its texts, the demonstration bundle and the finishing step, which turns an opened handle
 * into a bundle of device, descriptor, session and firmware context. prepareAgain puts the earlier
 * unique id into a map shared with that step, starts the base's reopen, and a wrapper takes the id
 * out once the reopening ends. The id has to be in the map before the finishing step looks, or the
 * check is skipped.
 */
#include "features/multi_firmwares_update/data/services/multi_firmware_local_camera_preparer.h"

#include "core/errors/failures.h"
#include "core/utils/app_logger.h"
#include "features/firmware_management/data/repositories/firmware_repository_impl.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/data/dto/local_camera_format_dto.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_developer_fakes.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_session_store.h"

namespace zv {

namespace {

const QString kMultiFwPreparerTag = QStringLiteral("MultiFirmwareLocalCameraPreparer");

// Leaves uid at its default: finishMultiFwCamera sets it after reading it from the camera, while a
// demonstration bundle keeps the default.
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

using MultiFwExpectedUids = std::shared_ptr<MultiFirmwareLocalCameraPreparer::ExpectedUids>;

// The camera's formats and its unique id, read when it is prepared; a camera opened again must
// report the id it had then.
QCoro::Task<MultiFirmwareSessionBundle> finishMultiFwCamera(const CameraBatchHandles& handles,
                                                            CameraBatchOpenedCamera opened,
                                                            MultiFwExpectedUids expectedUids) {
    // handles is a reference held across both awaits, so it must outlive this task; opened and
    // expectedUids are parameters by value and live in the coroutine's own frame.
    auto readFormats = handles.gateway().getFormatList(opened.handle);
    const QList<EncodableMap> maps = co_await std::move(readFormats);
    // Through the handles before each of its calls: the preparer, and the gateway with it, may go
    // while one of them waits.
    auto readUid = readFirmwareCameraUid(
        [&handles]() -> QuorbelDeviceDatasource& { return handles.gateway(); }, opened.handle);
    const QString uid = co_await std::move(readUid);
    const QuorbelDiscoveredDevice& device = opened.device;
    // A path that is not in the map yields an empty string, which turns the check off. So a first
    // preparation accepts whatever id is read, and so does a reopening whose earlier id was empty.
    // With "A1" expected, "A1" passes, while "B2" or an empty id fails.
    const QString expectedUid = expectedUids->value(device.devicePath);
    if (!expectedUid.isEmpty() && uid != expectedUid) {
        // Both ids go to the log because the exception below carries only the general message.
        devLogWarning(
            QStringLiteral(
                "Another camera of the same name answers at the device path after the firmware update"),
            kMultiFwPreparerTag,
            LogData{{QStringLiteral("devicePath"), device.devicePath},
                    {QStringLiteral("expectedUid"), expectedUid},
                    {QStringLiteral("foundUid"), uid}});
        throw Failure(MultiFirmwareLocalCameraPreparer::kNotBackMessage);
    }
    LocalCameraDescriptor descriptor{opened.name, device.devicePath, device.index, device.rawName};
    // The session id depends on the path alone, so a camera reopened at path "p1" gets
    // "multi-fw-p1" again, even though its handle may be new.
    LocalCameraSession session{QStringLiteral("multi-fw-") + device.devicePath, descriptor,
                               opened.interfaceType, opened.handle, true};
    FirmwareLocalCameraContext context = multiFwContext(device.devicePath, opened.name, opened.interfaceType,
                                                        localCameraFormatsFromMaps(maps));
    context.uid = uid;
    co_return MultiFirmwareSessionBundle{device, descriptor, session, context};
}

// The id check applies to this one opening again only, whatever its outcome.
QCoro::Task<MultiFirmwareSessionBundle> reopenMultiFwWithUid(
    QCoro::Task<MultiFirmwareSessionBundle> reopening, MultiFwExpectedUids expectedUids, QString devicePath) {
    // The outcome is held back, as a bundle or as an exception, so that the clean-up below is
    // written once and runs for both.
    std::optional<MultiFirmwareSessionBundle> bundle;
    std::exception_ptr failure;
    try {
        bundle = co_await std::move(reopening);
    } catch (...) {
        failure = std::current_exception();
    }
    // Has to come before the rethrow. An entry left behind would make a later ordinary preparation
    // at this path fail whenever a different camera is plugged in there.
    expectedUids->remove(devicePath);
    if (failure) std::rethrow_exception(failure);
    co_return *bundle;
}

MultiFirmwareSessionBundle multiFwFakeBundle(const QuorbelDiscoveredDevice& device) {
    const int n = MultiFirmwareDeveloperFakes::number(device);
    const MultiFirmwareDeveloperFakes::Camera fake = MultiFirmwareDeveloperFakes::camera(n);
    LocalCameraDescriptor descriptor{fake.name, device.devicePath, device.index, device.rawName};
    // Session id and handle both derive from the fake's number, so fakes with different numbers
    // don't share either: n = 3 gives "multi-fw-dev-fake-3" and the handle -(kHandleBase + 3).
    LocalCameraSession session{QStringLiteral("multi-fw-dev-fake-") + QString::number(n), descriptor,
                               fake.interfaceType,
                               ZnCameraHandle{-(MultiFirmwareDeveloperFakes::kHandleBase + n)}, true};
    FirmwareLocalCameraContext context =
        multiFwContext(device.devicePath, fake.name, fake.interfaceType,
                       {LocalCameraFormatEntity{0, 0, 640, 480, 30, ZnImageFormat::mjpg}});
    // Overrides what multiFwContext derived from the name, so a fake is treated as normally booted
    // whatever it is called.
    context.isUnknownBoot = false;
    return MultiFirmwareSessionBundle{device, descriptor, session, context};
}

CameraBatchPreparer<MultiFirmwareSessionBundle>::Steps multiFwPreparerSteps(
    MultiFwExpectedUids expectedUids) {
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
    // The same text as the id mismatch in finishMultiFwCamera, so the message alone doesn't tell
    // the two cases apart; the log does.
    steps.texts.cameraNotBack = MultiFirmwareLocalCameraPreparer::kNotBackMessage;
    steps.failure = [](const QString& message) { return std::make_exception_ptr(Failure(message)); };
    steps.isDemonstration = &MultiFirmwareDeveloperFakes::isFakeDevicePath;
    steps.demonstration = &multiFwFakeBundle;
    // The lambda holds its own reference to the map and passes a copy into the coroutine, so a
    // finishing step under way depends neither on the lambda nor on the preparer for it.
    steps.finish = [expectedUids](const CameraBatchHandles& handles, CameraBatchOpenedCamera camera) {
        return finishMultiFwCamera(handles, std::move(camera), expectedUids);
    };
    return steps;
}

}  // namespace

MultiFirmwareLocalCameraPreparer::MultiFirmwareLocalCameraPreparer(QuorbelDeviceDatasource& gateway,
                                                                   MultiFirmwareSessionStore& store)
    : MultiFirmwareLocalCameraPreparer(gateway, store, std::make_shared<ExpectedUids>()) {}

// The base is initialised before the member, so the pointer is copied into the steps first and
// moved into expectedUids_ afterwards. Both then refer to one map, which is how prepareAgain
// reaches the finishing step.
MultiFirmwareLocalCameraPreparer::MultiFirmwareLocalCameraPreparer(QuorbelDeviceDatasource& gateway,
                                                                   MultiFirmwareSessionStore& store,
                                                                   std::shared_ptr<ExpectedUids> expectedUids)
    : CameraBatchPreparer<MultiFirmwareSessionBundle>(gateway, store, multiFwPreparerSteps(expectedUids)),
      expectedUids_(std::move(expectedUids)) {}

// Not a coroutine itself: the id is stored during the call, before reopen starts. Name and path
// are copied out first because previous is moved into reopen. A second call for the same path
// replaces the expected id.
QCoro::Task<MultiFirmwareSessionBundle> MultiFirmwareLocalCameraPreparer::prepareAgain(
    MultiFirmwareSessionBundle previous) {
    const QString expectedName = previous.context.deviceName;
    const QString path = previous.devicePath();
    expectedUids_->insert(path, previous.context.uid);
    return reopenMultiFwWithUid(reopen(std::move(previous), expectedName), expectedUids_, path);
}

// Does nothing when no bundle is held for the path, so a repeated call is harmless; the detached
// bundle is used only for the log.
void MultiFirmwareLocalCameraPreparer::detachAfterUvcReset(const QString& devicePath) {
    const auto bundle = detach(devicePath);
    if (!bundle) return;
    devLogInfo(QStringLiteral("Detached multi-firmware camera session after UVC reset"), kMultiFwPreparerTag,
               LogData{{QStringLiteral("devicePath"), devicePath},
                       {QStringLiteral("handle"), bundle->session.handle.value}});
}

// The same test the base receives as isDemonstration, so callers and the preparer agree on which
// paths are fakes.
bool MultiFirmwareLocalCameraPreparer::isDeveloperFakeDevicePath(const QString& devicePath) {
    return MultiFirmwareDeveloperFakes::isFakeDevicePath(devicePath);
}

}  // namespace zv
