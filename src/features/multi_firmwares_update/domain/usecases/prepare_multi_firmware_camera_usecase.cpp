/*
 * Turns a discovered device into a ready row: the camera is opened, the current and offered
 * versions are read for each firmware kind its interface allows, a target is chosen and the
 * target's artifact is looked up. The public methods hand pointers, values and a life token to
 * free coroutines, which therefore do not go through the use case object after a suspension.
 * Failed reads are logged and leave a gap in the row, while a failed opening or an expired token
 * ends the run with an exception.
 */
#include "features/multi_firmwares_update/domain/usecases/prepare_multi_firmware_camera_usecase.h"

#include "core/async/async.h"
#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/firmware_management/domain/repositories/firmware_repository.h"
#include "features/firmware_management/domain/usecases/firmware_usecases.h"
#include "features/multi_firmwares_update/data/services/multi_firmware_local_camera_preparer.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_developer_fakes.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_initial_version.h"

namespace zv {

namespace {

const QString kPrepareMultiFwTag = QStringLiteral("PrepareMultiFirmwareCameraUseCase");

// Says whether the use case (and everything it borrows) still lives: a reading can answer after
// the container that owned them has gone.
using UseCaseAlive = std::weak_ptr<const void>;

// Belongs between a suspension and the next use of a borrowed pointer: a coroutine that resumes
// too late then ends with an error instead of following a dangling pointer.
void ensureAlive(const UseCaseAlive& alive) {
    if (alive.expired())
        throw StateError(QStringLiteral("The firmware reader closed before the camera was read."));
}

// The defaults are also the result for a kind the interface does not have: "N/A", no versions and
// no target.
struct KindReading {
    QString current = QStringLiteral("N/A");
    QList<FirmwareVersion> versions;
    std::optional<FirmwareVersion> target;
};

// The two reads fail independently, so a camera whose current version cannot be read still gets
// its list of targets, and the other way round. The camera is taken by value because a coroutine
// keeps a reference parameter only as a reference, which may dangle after a suspension.
QCoro::Task<KindReading> readKind(UseCaseAlive alive, FirmwareRepository* repository,
                                  const GetFirmwareVersionsUseCase* versionsUseCase, int timeoutMs,
                                  FirmwareLocalCameraContext camera, FirmwareKind kind, bool developerMode) {
    KindReading reading;
    std::optional<QString> failure;
    try {
        auto read = repository->readCurrentFirmwareVersion(camera, kind);
        // Without a limit, a camera that does not answer would hold up its whole preparation. The
        // version list below gets no such limit here.
        auto limited = withTimeout(std::move(read), timeoutMs);
        const QString value = co_await std::move(limited);
        const QString trimmed = value.trimmed();
        // A blank answer counts as unread and leaves "N/A" in place.
        if (!trimmed.isEmpty()) reading.current = trimmed;
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (failure) {
        devLogWarning(QStringLiteral("Failed to read multi-firmware current version"), kPrepareMultiFwTag,
                      LogData{{QStringLiteral("devicePath"), camera.devicePath},
                              {QStringLiteral("kind"), firmwareKindWire(kind)},
                              {QStringLiteral("error"), *failure}});
        // The variable is shared with the second read. Left set, a failed current version would
        // make the check below clear a version list that was read correctly.
        failure.reset();
    }
    // The owner may have gone during the await above, and versionsUseCase is borrowed. The check
    // stands outside both try blocks, so its error ends the coroutine instead of being logged as a
    // failed read.
    ensureAlive(alive);
    try {
        auto list = (*versionsUseCase)(camera, developerMode, kind);
        reading.versions = co_await std::move(list);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (failure) {
        reading.versions.clear();
        devLogWarning(QStringLiteral("Failed to read multi-firmware target versions"), kPrepareMultiFwTag,
                      LogData{{QStringLiteral("devicePath"), camera.devicePath},
                              {QStringLiteral("kind"), firmwareKindWire(kind)},
                              {QStringLiteral("error"), *failure}});
    }
    // After a failed read the list is empty, so there is no target and contextRow looks up no
    // artifact for this kind.
    reading.target = selectInitialFirmwareVersion(reading.versions);
    co_return reading;
}

// An empty result means either a failed lookup or a version without artifacts. The planner reports
// it as a missing artifact if the target differs from the current version.
QCoro::Task<std::optional<FirmwareArtifact>> loadCatalogueArtifact(
    const GetFirmwareVersionDetailUseCase* detailUseCase, FirmwareLocalCameraContext camera,
    FirmwareKind kind, FirmwareVersion version) {
    // The path alone decides here, whatever the developer mode, so a fake's artifact is not asked
    // for in the catalogue.
    if (MultiFirmwareDeveloperFakes::isFakeDevicePath(camera.devicePath)) {
        co_return MultiFirmwareDeveloperFakes::artifact(kind, version.version);
    }
    std::optional<QString> failure;
    try {
        auto read = (*detailUseCase)(camera, version.channel, kind, version.mcuType, version.version);
        const FirmwareVersionDetail detail = co_await std::move(read);
        // Only the first artifact is used; further ones are ignored.
        if (detail.artifacts.isEmpty()) co_return std::nullopt;
        co_return detail.artifacts.first();
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    devLogWarning(QStringLiteral("Failed to read multi-firmware target artifact"), kPrepareMultiFwTag,
                  LogData{{QStringLiteral("devicePath"), camera.devicePath},
                          {QStringLiteral("kind"), firmwareKindWire(kind)},
                          {QStringLiteral("version"), version.version},
                          {QStringLiteral("error"), failure.value_or(QString())}});
    co_return std::nullopt;
}

// Expects a camera that is already open and opens nothing itself, so it serves both the batch's
// own sessions and a camera held elsewhere. Of the device it uses only the index; everything else
// comes from the context.
QCoro::Task<MultiFirmwareCameraRow> contextRow(UseCaseAlive alive, FirmwareRepository* repository,
                                               const GetFirmwareVersionsUseCase* versions,
                                               const GetFirmwareVersionDetailUseCase* detail,
                                               FirmwareCameraPolicy policy, int timeoutMs,
                                               FirmwareLocalCameraContext camera,
                                               QuorbelDiscoveredDevice device, bool developerMode) {
    KindReading uvc;
    KindReading sensor;
    // The policy decides which kinds are read for the interface. Each reading is awaited before
    // the next starts, so this run does not ask the camera for two things at once.
    for (const FirmwareRowPolicy& kindRow : policy.rowsFor(camera.interfaceType)) {
        ensureAlive(alive);
        auto read = readKind(alive, repository, versions, timeoutMs, camera, kindRow.kind, developerMode);
        KindReading reading = co_await std::move(read);
        (kindRow.kind == FirmwareKind::uvc ? uvc : sensor) = std::move(reading);
    }
    MultiFirmwareCameraRow row;
    // Repeated before each lookup because detail is borrowed and every await above may have
    // outlasted its owner.
    ensureAlive(alive);
    if (uvc.target) {
        auto load = loadCatalogueArtifact(detail, camera, FirmwareKind::uvc, *uvc.target);
        row.selectedUvcArtifact = co_await std::move(load);
    }
    ensureAlive(alive);
    if (sensor.target) {
        auto load = loadCatalogueArtifact(detail, camera, FirmwareKind::sensor, *sensor.target);
        row.selectedSensorArtifact = co_await std::move(load);
    }
    row.deviceName = camera.deviceName;
    row.devicePath = camera.devicePath;
    row.index = device.index;
    row.interfaceType = camera.interfaceType;
    // The row is ready even if every read failed. It then shows "N/A" and has no targets, so the
    // planner finds nothing to do for it.
    row.prepareStatus = MultiFirmwarePrepareStatus::ready;
    row.currentUvcVersion = uvc.current;
    row.currentSensorVersion = sensor.current;
    row.uvcVersions = uvc.versions;
    row.sensorVersions = sensor.versions;
    row.selectedUvcTarget = uvc.target;
    row.selectedSensorTarget = sensor.target;
    row.taskStatus = MultiFirmwareTaskStatus::idle;
    row.progress = 0;
    row.statusMessage = QStringLiteral("Ready");
    co_return row;
}

QCoro::Task<MultiFirmwareCameraRow> prepareRow(UseCaseAlive alive, MultiFirmwareLocalCameraPreparer* preparer,
                                               FirmwareRepository* repository,
                                               const GetFirmwareVersionsUseCase* versions,
                                               const GetFirmwareVersionDetailUseCase* detail,
                                               FirmwareCameraPolicy policy, int timeoutMs,
                                               QuorbelDiscoveredDevice device, bool developerMode) {
    // Both conditions are needed: with developer mode off, a fake path takes the normal way below.
    if (developerMode && MultiFirmwareDeveloperFakes::isFakeDevicePath(device.devicePath)) {
        // The made-up session lets the batch simulate the flash on it.
        auto fake = preparer->prepare(device);
        co_await std::move(fake);
        // No life check is needed after the await, since the row is built from static functions
        // and the device alone.
        co_return MultiFirmwareDeveloperFakes::row(device);
    }
    // A failure to open is not caught, so the caller gets the exception and no row; marking the
    // camera as failed is left to it.
    auto open = preparer->prepare(device);
    const MultiFirmwareSessionBundle bundle = co_await std::move(open);
    ensureAlive(alive);
    auto read = contextRow(alive, repository, versions, detail, policy, timeoutMs, bundle.context, device,
                           developerMode);
    MultiFirmwareCameraRow row = co_await std::move(read);
    co_return row;
}

}  // namespace

PrepareMultiFirmwareCameraUseCase::PrepareMultiFirmwareCameraUseCase(
    MultiFirmwareLocalCameraPreparer& preparer, FirmwareRepository& repository,
    const GetFirmwareVersionsUseCase& versions, const GetFirmwareVersionDetailUseCase& detail,
    FirmwareCameraPolicy policy, int readTimeoutMs)
    : preparer_(preparer),
      repository_(repository),
      versions_(versions),
      detail_(detail),
      policy_(policy),
      readTimeoutMs_(readTimeoutMs) {}

QCoro::Task<MultiFirmwareCameraRow> PrepareMultiFirmwareCameraUseCase::operator()(
    QuorbelDiscoveredDevice device, bool developerMode) const {
    // The coroutine gets its own device and the token, so after a suspension it can tell that the
    // owner has gone without touching this object.
    return prepareRow(alive_, &preparer_, &repository_, &versions_, &detail_, policy_, readTimeoutMs_,
                      std::move(device), developerMode);
}

// Skips the opening and the shortcut for fakes. The caller must keep the camera open until the row
// is there, as the versions are read through the given context.
QCoro::Task<MultiFirmwareCameraRow> PrepareMultiFirmwareCameraUseCase::prepareCameraContextRow(
    FirmwareLocalCameraContext camera, QuorbelDiscoveredDevice device, bool developerMode) const {
    return contextRow(alive_, &repository_, &versions_, &detail_, policy_, readTimeoutMs_, std::move(camera),
                      std::move(device), developerMode);
}

QCoro::Task<std::optional<FirmwareArtifact>> PrepareMultiFirmwareCameraUseCase::loadArtifact(
    FirmwareLocalCameraContext camera, FirmwareKind kind, FirmwareVersion version) const {
    // No token goes along: detail_ is called before this coroutine first suspends, and the
    // coroutine does not use it again afterwards.
    return loadCatalogueArtifact(&detail_, std::move(camera), kind, std::move(version));
}

}  // namespace zv
