/*
 * Looks up firmware for a camera: the version lists, the details of one version, an artifact's
 * download, and the rows that set the installed versions beside the latest ones. Each use case
 * wraps the repository in a RepositoryRef before its first wait and goes through it for its calls,
 * since the repository may be gone when a coroutine resumes. In the rows, failed reads of the
 * product, the current version or a channel's latest version are logged and replaced by a
 * fallback, while the lists, details and download pass their errors to the caller.
 */
#include "features/firmware_management/domain/usecases/firmware_usecases.h"

#include <qcoro/qcorotask.h>

#include "core/async/async.h"
#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/firmware_management/domain/services/firmware_version_comparator.h"

namespace zv {

namespace {

const QString kTag = QStringLiteral("GetFirmwareInformationUseCase");

// The repository belongs to the container, which may dispose of it while a look-up waits (the
// program closing): nothing more is asked of it once it has gone.
class RepositoryRef {
public:
    // The weak pointer does not keep the repository alive; it only tells later whether it has
    // gone.
    explicit RepositoryRef(FirmwareRepository& repository)
        : repository_(&repository), lifetime_(repository.lifetime()) {}
    // The check runs at each call through the arrow, so a coroutine that resumes too late throws
    // instead of following a dangling pointer. Helpers take the wrapper by value, which gives each
    // coroutine frame its own copy.
    FirmwareRepository* operator->() const {
        if (lifetime_.expired()) throw StateError(QStringLiteral("The firmware repository was closed"));
        return repository_;
    }

private:
    FirmwareRepository* repository_;
    std::weak_ptr<const bool> lifetime_;
};

QString mcuText(FirmwareMcuType mcu) {
    const QString wire = firmwareMcuWire(mcu);
    return wire.isEmpty() ? QStringLiteral("NONE") : wire;
}

// Asks without an MCU type; a product with several variants is asked again for the camera's own.
QCoro::Task<FirmwareVersionList> versionListWithMcuRetry(RepositoryRef repository,
                                                         FirmwareLocalCameraContext camera,
                                                         FirmwareChannel channel, FirmwareKind kind,
                                                         QString productName) {
    auto first = repository->getVersionList(channel, kind, productName, FirmwareMcuType::none);
    FirmwareVersionList list = co_await std::move(first);
    if (!list.hasMultiMcu) co_return list;
    auto readMcu = repository->readDeviceMcuType(camera);
    const FirmwareMcuType mcu = co_await std::move(readMcu);
    // Without a known MCU type there is nothing to narrow by, so the first list stands. Otherwise
    // the second answer replaces it whole; the two are not merged.
    if (mcu == FirmwareMcuType::none) co_return list;
    auto again = repository->getVersionList(channel, kind, productName, mcu);
    FirmwareVersionList second = co_await std::move(again);
    co_return second;
}

// The newest latest over the channels; on equal or incomparable versions the earlier channel stays
// unless the later one is newer or not comparable.
QCoro::Task<std::optional<FirmwareVersion>> latestOverChannels(RepositoryRef repository,
                                                               QList<FirmwareChannel> channels,
                                                               FirmwareKind kind, FirmwareMcuType mcu,
                                                               QString productName) {
    std::optional<FirmwareVersion> result;
    for (FirmwareChannel channel : channels) {
        std::optional<FirmwareVersion> answer;
        // A channel that fails is logged and skipped, so it does not hide the other channel's
        // answer; when none answers, the result is empty.
        try {
            auto task = repository->getLatestVersion(channel, kind, mcu, productName);
            answer = co_await std::move(task);
        } catch (const std::exception& e) {
            devLogWarning(QStringLiteral("Failed to load latest firmware version"), kTag,
                          LogData{{QStringLiteral("productName"), productName},
                                  {QStringLiteral("kind"), firmwareKindWire(kind)},
                                  {QStringLiteral("channel"), firmwareChannelWire(channel)},
                                  {QStringLiteral("mcuType"), mcuText(mcu)},
                                  {QStringLiteral("error"), errorText(e)}});
            continue;
        }
        if (!answer) continue;
        if (!result) {
            result = answer;
            continue;
        }
        const auto order = FirmwareVersionComparator::compare(result->version, answer->version);
        // -1 means that the kept version is older. With beta 1.3.0 kept, a stable 1.4.0 replaces
        // it and a stable 1.3.0 does not. An empty order, for versions that cannot be compared,
        // also lets the later channel's answer in.
        if (!order || *order == -1) result = answer;
    }
    co_return result;
}

QCoro::Task<std::optional<FirmwareVersion>> latestForRow(RepositoryRef repository, bool allowMcuRetry,
                                                         FirmwareLocalCameraContext camera,
                                                         QList<FirmwareChannel> channels, FirmwareMcuType mcu,
                                                         FirmwareKind kind, QString productName) {
    auto task = latestOverChannels(repository, channels, kind, mcu, productName);
    std::optional<FirmwareVersion> latest = co_await std::move(task);
    // A second look-up makes sense only if the first was made without an MCU type and its answer
    // names one, since that answer may be meant for another variant than the camera's. In all
    // other cases the first answer is final.
    if (!allowMcuRetry || mcu != FirmwareMcuType::none || !latest ||
        latest->mcuType == FirmwareMcuType::none) {
        co_return latest;
    }
    FirmwareMcuType deviceMcu = FirmwareMcuType::none;
    try {
        auto read = repository->readDeviceMcuType(camera);
        deviceMcu = co_await std::move(read);
    } catch (const std::exception& e) {
        devLogWarning(QStringLiteral("Failed to read device MCU type; using latest firmware metadata as-is"),
                      kTag,
                      LogData{{QStringLiteral("cameraName"), camera.cameraName},
                              {QStringLiteral("devicePath"), camera.devicePath},
                              {QStringLiteral("kind"), firmwareKindWire(kind)},
                              {QStringLiteral("error"), errorText(e)}});
        co_return latest;
    }
    if (deviceMcu == FirmwareMcuType::none || deviceMcu == latest->mcuType) co_return latest;
    // The answer for the camera's own MCU type stands even when it is empty: the row then has no
    // latest version rather than one for a different MCU type.
    auto again = latestOverChannels(repository, channels, kind, deviceMcu, productName);
    std::optional<FirmwareVersion> retried = co_await std::move(again);
    co_return retried;
}

// A read that throws or outlasts timeoutMs is logged and comes back as an empty string, so it
// costs one row its version and not the whole look-up. A good read is trimmed, ready to be
// compared.
QCoro::Task<QString> readCurrentVersion(RepositoryRef repository, FirmwareLocalCameraContext camera,
                                        FirmwareKind kind, int timeoutMs) {
    try {
        auto read = repository->readCurrentFirmwareVersion(camera, kind);
        auto limited = withTimeout(std::move(read), timeoutMs);
        const QString version = co_await std::move(limited);
        co_return version.trimmed();
    } catch (const std::exception& e) {
        devLogWarning(QStringLiteral("Failed to read current firmware version; using N/A"), kTag,
                      LogData{{QStringLiteral("cameraName"), camera.cameraName},
                              {QStringLiteral("devicePath"), camera.devicePath},
                              {QStringLiteral("kind"), firmwareKindWire(kind)},
                              {QStringLiteral("error"), errorText(e)}});
    }
    co_return QString();
}

}  // namespace

QCoro::Task<QList<FirmwareVersion>> GetFirmwareVersionsUseCase::operator()(FirmwareLocalCameraContext camera,
                                                                           bool includeBeta,
                                                                           FirmwareKind kind) const {
    const RepositoryRef repository(repository_);
    const QString productName = FirmwareProductNameResolver::resolve(camera);
    QList<FirmwareVersion> versions;
    // Beta versions go first in the list. The two lists are joined as they are, so a version
    // present in both channels appears twice.
    if (includeBeta) {
        auto beta = versionListWithMcuRetry(repository, camera, FirmwareChannel::beta, kind, productName);
        const FirmwareVersionList betaList = co_await std::move(beta);
        versions << betaList.versions;
    }
    auto stable = versionListWithMcuRetry(repository, camera, FirmwareChannel::stable, kind, productName);
    const FirmwareVersionList stableList = co_await std::move(stable);
    versions << stableList.versions;
    co_return versions;
}

QCoro::Task<FirmwareVersionDetail> GetFirmwareVersionDetailUseCase::operator()(
    FirmwareLocalCameraContext camera, FirmwareChannel channel, FirmwareKind kind, FirmwareMcuType mcu,
    QString version) const {
    const RepositoryRef repository(repository_);
    const QString productName = FirmwareProductNameResolver::resolve(camera);
    auto task = repository->getVersionDetail(channel, kind, mcu, productName, version);
    FirmwareVersionDetail detail = co_await std::move(task);
    co_return detail;
}

QCoro::Task<> DownloadFirmwareArtifactUseCase::operator()(FirmwareArtifact artifact, QString savePath,
                                                          FirmwareDownloadProgress progress) const {
    const RepositoryRef repository(repository_);
    FirmwareDownloadRequest request{artifact.url,        savePath, artifact.sha256, artifact.size,
                                    std::move(progress), nullptr};
    auto task = repository->downloadArtifact(std::move(request));
    co_await std::move(task);
}

QCoro::Task<std::optional<FirmwareInformation>> GetFirmwareInformationUseCase::operator()(
    std::optional<FirmwareLocalCameraContext> camera, bool includeBeta) const {
    if (!camera) co_return std::nullopt;
    const RepositoryRef repository(repository_);
    // The members are copied before the first wait, so the coroutine does not touch this after it
    // has been suspended.
    const FirmwareCameraPolicy policy = policy_;
    const int timeoutMs = readTimeoutMs_;
    const QString productName = FirmwareProductNameResolver::resolve(*camera);

    FirmwareProduct product{productName, false};
    try {
        auto task = repository->getProduct(productName);
        product = co_await std::move(task);
    } catch (const std::exception& e) {
        devLogWarning(
            QStringLiteral("Failed to load firmware product metadata; showing current versions only"), kTag,
            LogData{{QStringLiteral("productName"), productName}, {QStringLiteral("error"), errorText(e)}});
        // Without metadata the product counts as having one MCU variant, so no MCU type is read up
        // front; latestForRow may still read it when a latest version names one.
        product = FirmwareProduct{productName, false};
    }

    FirmwareMcuType mcu = FirmwareMcuType::none;
    // A camera in unknown boot is not asked for its MCU type, here or in latestForRow, and is
    // looked up without one. An error of this read is not caught here and ends the look-up.
    if (product.hasMultiMcu && !camera->isUnknownBoot) {
        auto read = repository->readDeviceMcuType(*camera);
        mcu = co_await std::move(read);
    }

    QList<FirmwareChannel> channels;
    // The order matters to latestOverChannels: with equal versions in both channels, the beta
    // entry is the one kept.
    if (includeBeta) channels << FirmwareChannel::beta;
    channels << FirmwareChannel::stable;

    FirmwareInformation information;
    for (const FirmwareRowPolicy& rowPolicy : policy.rowsFor(camera->interfaceType)) {
        QString current;
        // In unknown boot only the UVC version is read from the camera; the other rows keep an
        // empty current version and show N/A.
        if (!camera->isUnknownBoot || rowPolicy.kind == FirmwareKind::uvc) {
            auto read = readCurrentVersion(repository, *camera, rowPolicy.kind, timeoutMs);
            current = co_await std::move(read);
        }
        auto latestTask = latestForRow(repository, !camera->isUnknownBoot, *camera, channels, mcu,
                                       rowPolicy.kind, productName);
        const std::optional<FirmwareVersion> latest = co_await std::move(latestTask);

        FirmwareRow row;
        row.kind = rowPolicy.kind;
        row.label = rowPolicy.label;
        row.currentVersion = current.isEmpty() ? QStringLiteral("N/A") : current;
        row.hasLatest = latest.has_value();
        // The current version is trimmed already, so only the latest needs it here. The two flags
        // are not opposites: a camera newer than the latest version is neither current nor in need
        // of an update, and without a latest version both are false.
        row.isCurrentLatest = latest && current == latest->version.trimmed();
        row.isUpdateAvailable = latest && FirmwareVersionComparator::compare(current, latest->version) == -1;
        information.rows << row;
    }
    co_return information;
}

}  // namespace zv
