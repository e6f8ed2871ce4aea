#include "features/multi_firmwares_update/data/services/multi_firmware_local_camera_preparer.h"

#include <exception>

#include "core/errors/app_errors.h"
#include "core/errors/failures.h"
#include "core/utils/app_logger.h"
#include "features/firmware_management/data/repositories/firmware_repository_impl.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/data/dto/local_camera_format_dto.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_developer_fakes.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_session_store.h"

namespace zv {

// A camera being opened for the batch. A cut closes its handle (once the SDK gave one) and the
// preparation fails at its next step, whatever the SDK answers, so that a camera whose open ends
// after its screen went is never stored or left open.
struct MultiFwOpening {
    QString devicePath;
    ZnCameraHandle handle;
    bool cut = false;
    bool closedByCut = false;
};

struct MultiFwOpenings {
    QList<std::shared_ptr<MultiFwOpening>> list;
};

namespace {

const QString kMultiFwPreparerTag = QStringLiteral("MultiFirmwareLocalCameraPreparer");

using MultiFwGateway = std::shared_ptr<QuorbelDeviceDatasource>;
using MultiFwStore = std::shared_ptr<MultiFirmwareSessionStore>;

void logMultiFwCloseFailure(const QString& step, int handle, const std::exception_ptr& error) {
    devLogWarning(step + QStringLiteral(" failed while releasing multi-firmware camera: ") + errorText(error),
                  kMultiFwPreparerTag, LogData{{QStringLiteral("handle"), handle}});
}

// Every step runs even when the one before failed, so that a half-open camera is still let go.
QCoro::Task<> safeCloseAndRelease(MultiFwGateway gateway, ZnCameraHandle handle) {
    // A negative handle is an SDK error code, never a camera the SDK could close.
    if (!handle.isValid()) co_return;
    try {
        auto stop = gateway->stopStreaming(handle);
        co_await std::move(stop);
    } catch (...) {
        logMultiFwCloseFailure(QStringLiteral("stopStreaming"), handle.value, std::current_exception());
    }
    try {
        auto close = gateway->closeCamera(handle);
        co_await std::move(close);
    } catch (...) {
        logMultiFwCloseFailure(QStringLiteral("closeCamera"), handle.value, std::current_exception());
    }
    try {
        auto release = gateway->releaseHandle(handle);
        co_await std::move(release);
    } catch (...) {
        logMultiFwCloseFailure(QStringLiteral("releaseHandle"), handle.value, std::current_exception());
    }
}

QCoro::Task<> releaseMultiFwBundle(MultiFwGateway gateway, MultiFwStore store,
                                   MultiFirmwareSessionBundle bundle) {
    store->take(bundle.devicePath());
    if (MultiFirmwareDeveloperFakes::isFakeDevicePath(bundle.devicePath())) co_return;
    auto close = safeCloseAndRelease(gateway, bundle.session.handle);
    co_await std::move(close);
}

using MultiFwOpeningsPtr = std::shared_ptr<MultiFwOpenings>;

// Listed until the preparation ends (its frame may outlive that: the caller's task holds it).
class MultiFwOpeningEntry {
public:
    MultiFwOpeningEntry(MultiFwOpeningsPtr openings, QString devicePath)
        : openings_(std::move(openings)), opening_(std::make_shared<MultiFwOpening>()) {
        opening_->devicePath = std::move(devicePath);
        openings_->list.append(opening_);
    }
    ~MultiFwOpeningEntry() { end(); }
    void end() { openings_->list.removeOne(opening_); }
    MultiFwOpeningEntry(const MultiFwOpeningEntry&) = delete;
    MultiFwOpeningEntry& operator=(const MultiFwOpeningEntry&) = delete;
    MultiFwOpening* operator->() const { return opening_.get(); }

private:
    MultiFwOpeningsPtr openings_;
    std::shared_ptr<MultiFwOpening> opening_;
};

void throwIfMultiFwCut(const MultiFwOpeningEntry& opening) {
    if (opening->cut) throw Failure(MultiFirmwareLocalCameraPreparer::kCutOffMessage);
}

// Marks the preparations cut at once; answers the handles the caller now has to close.
QList<ZnCameraHandle> markMultiFwCut(MultiFwOpenings& openings, const QSet<QString>& keepPaths) {
    QList<ZnCameraHandle> handles;
    for (const auto& opening : openings.list) {
        if (opening->cut || keepPaths.contains(opening->devicePath)) continue;
        opening->cut = true;
        if (!opening->handle.isValid()) continue;
        opening->closedByCut = true;
        handles.append(opening->handle);
    }
    return handles;
}

QCoro::Task<> closeMultiFwHandles(MultiFwGateway gateway, QList<ZnCameraHandle> handles) {
    for (const ZnCameraHandle handle : handles) {
        auto close = safeCloseAndRelease(gateway, handle);
        co_await std::move(close);
    }
}

MultiFirmwareSessionBundle prepareMultiFwFake(const MultiFwStore& store,
                                              const QuorbelDiscoveredDevice& device) {
    const int n = MultiFirmwareDeveloperFakes::number(device);
    const QString path = device.devicePath;
    const MultiFirmwareDeveloperFakes::Camera fake = MultiFirmwareDeveloperFakes::camera(n);
    if (store->take(path)) {
        devLogInfo(QStringLiteral("Replacing developer fake multi-firmware camera"), kMultiFwPreparerTag,
                   LogData{{QStringLiteral("devicePath"), path}});
    }
    LocalCameraDescriptor descriptor{fake.name, path, device.index, device.rawName};
    LocalCameraSession session{QStringLiteral("multi-fw-dev-fake-") + QString::number(n), descriptor,
                               fake.interfaceType,
                               ZnCameraHandle{-(MultiFirmwareDeveloperFakes::kHandleBase + n)}, true};
    FirmwareLocalCameraContext context;
    context.devicePath = path;
    context.deviceName = fake.name;
    context.cameraName = fake.name;
    context.productName = extractSimplifiedFirmwareName(fake.name);
    context.interfaceType = fake.interfaceType;
    context.formats = {LocalCameraFormatEntity{0, 0, 640, 480, 30, ZnImageFormat::mjpg}};
    context.isUnknownBoot = false;
    MultiFirmwareSessionBundle bundle{device, descriptor, session, context};
    store->set(bundle);
    return bundle;
}

// expectedName: when given, the camera must answer this name before it is opened; expectedUid: when
// given and not empty, the opened camera must report this unique id (cameras of one model share
// their name).
QCoro::Task<MultiFirmwareSessionBundle> prepareMultiFwDevice(MultiFwGateway gateway, MultiFwStore store,
                                                             MultiFwOpeningsPtr openings,
                                                             QuorbelDiscoveredDevice device,
                                                             std::optional<QString> expectedName,
                                                             std::optional<QString> expectedUid) {
    if (MultiFirmwareDeveloperFakes::isFakeDevicePath(device.devicePath)) {
        co_return prepareMultiFwFake(store, device);
    }
    MultiFwOpeningEntry opening(openings, device.devicePath);
    if (auto previous = store->get(device.devicePath)) {
        auto release = releaseMultiFwBundle(gateway, store, *previous);
        co_await std::move(release);
    }
    throwIfMultiFwCut(opening);
    auto init = gateway->initDevice(device.index);
    const ZnCameraHandle handle = co_await std::move(init);
    if (!handle.isValid()) {
        opening.end();
        // The SDK answers an error code in place of a handle: nothing was opened.
        throw Failure(QStringLiteral("Failed to initialize camera device. (code: ") +
                      QString::number(handle.value) + QLatin1Char(')'));
    }
    opening->handle = handle;
    std::exception_ptr failure;
    try {
        // A cut during the initialisation knew no handle to close: the close below does it.
        throwIfMultiFwCut(opening);
        auto readName = gateway->getDeviceName(handle);
        const QString reported = co_await std::move(readName);
        throwIfMultiFwCut(opening);
        QString name = reported.trimmed();
        if (name.isEmpty()) name = device.fallbackDeviceName();
        if (expectedName && name != expectedName->trimmed()) {
            devLogWarning(
                QStringLiteral("Another camera answers at the device path after the firmware update"),
                kMultiFwPreparerTag,
                LogData{{QStringLiteral("devicePath"), device.devicePath},
                        {QStringLiteral("expected"), *expectedName},
                        {QStringLiteral("found"), name}});
            throw Failure(MultiFirmwareLocalCameraPreparer::kNotBackMessage);
        }
        auto readInterface = gateway->getDeviceInterfaceType(handle);
        const QString interfaceText = co_await std::move(readInterface);
        throwIfMultiFwCut(opening);
        const ZnCameraInterfaceType interfaceType = znCameraInterfaceTypeFromString(interfaceText);
        auto open = gateway->openCamera(handle);
        co_await std::move(open);
        throwIfMultiFwCut(opening);
        auto readFormats = gateway->getFormatList(handle);
        const QList<EncodableMap> maps = co_await std::move(readFormats);
        throwIfMultiFwCut(opening);
        const QList<LocalCameraFormatEntity> formats = localCameraFormatsFromMaps(maps);
        auto readUid = readFirmwareCameraUid(gateway, handle);
        const QString uid = co_await std::move(readUid);
        throwIfMultiFwCut(opening);
        if (expectedUid && !expectedUid->isEmpty() && uid != *expectedUid) {
            devLogWarning(
                QStringLiteral("Another camera of the same name answers at the device path after the "
                               "firmware update"),
                kMultiFwPreparerTag,
                LogData{{QStringLiteral("devicePath"), device.devicePath},
                        {QStringLiteral("expectedUid"), *expectedUid},
                        {QStringLiteral("foundUid"), uid}});
            throw Failure(MultiFirmwareLocalCameraPreparer::kNotBackMessage);
        }

        LocalCameraDescriptor descriptor{name, device.devicePath, device.index, device.rawName};
        LocalCameraSession session{QStringLiteral("multi-fw-") + device.devicePath, descriptor, interfaceType,
                                   handle, true};
        FirmwareLocalCameraContext context;
        context.devicePath = device.devicePath;
        context.deviceName = name;
        context.cameraName = name;
        context.productName = extractSimplifiedFirmwareName(name);
        context.interfaceType = interfaceType;
        context.formats = formats;
        context.isUnknownBoot = name.contains(QLatin1String("UnknownBoot"));
        context.uid = uid;
        MultiFirmwareSessionBundle bundle{device, descriptor, session, context};
        opening.end();
        store->set(bundle);
        co_return bundle;
    } catch (...) {
        failure = std::current_exception();
    }
    opening.end();
    const LogData where{{QStringLiteral("devicePath"), device.devicePath},
                        {QStringLiteral("index"), device.index}};
    if (opening->cut) {
        devLogInfo(QStringLiteral("Multi-firmware camera preparation cut off"), kMultiFwPreparerTag, where);
    } else {
        devLogError(QStringLiteral("Failed to prepare multi-firmware camera"), kMultiFwPreparerTag,
                    errorText(failure), std::nullopt, where);
    }
    // The cut has closed the handle already.
    if (!opening->closedByCut) {
        auto close = safeCloseAndRelease(gateway, handle);
        co_await std::move(close);
    }
    std::rethrow_exception(failure);
}

QCoro::Task<MultiFirmwareSessionBundle> prepareMultiFwAgain(MultiFwGateway gateway, MultiFwStore store,
                                                            MultiFwOpeningsPtr openings,
                                                            MultiFirmwareSessionBundle previous) {
    if (MultiFirmwareDeveloperFakes::isFakeDevicePath(previous.devicePath())) {
        co_return prepareMultiFwFake(store, previous.device);
    }
    auto discover = gateway->discoverDevices();
    const QStringList found = co_await std::move(discover);
    std::optional<QuorbelDiscoveredDevice> device;
    for (int i = 0; i < found.size(); ++i) {
        const QuorbelDiscoveredDevice candidate = QuorbelDiscoveredDevice::fromDiscoveryText(i, found[i]);
        if (candidate.devicePath == previous.devicePath()) {
            device = candidate;
            break;
        }
    }
    if (!device) {
        devLogWarning(QStringLiteral("Camera is missing from discovery after the firmware update"),
                      kMultiFwPreparerTag, LogData{{QStringLiteral("devicePath"), previous.devicePath()}});
        throw Failure(MultiFirmwareLocalCameraPreparer::kNotBackMessage);
    }
    const std::optional<QString> expectedName = previous.context.deviceName;
    const std::optional<QString> expectedUid = previous.context.uid;
    auto prepare = prepareMultiFwDevice(gateway, store, openings, *device, expectedName, expectedUid);
    MultiFirmwareSessionBundle bundle = co_await std::move(prepare);
    co_return bundle;
}

QCoro::Task<> releaseMultiFwPath(MultiFwGateway gateway, MultiFwStore store, QString devicePath) {
    const auto bundle = store->get(devicePath);
    if (!bundle) co_return;
    auto release = releaseMultiFwBundle(gateway, store, *bundle);
    co_await std::move(release);
}

QCoro::Task<> releaseEveryMultiFw(MultiFwGateway gateway, MultiFwStore store, MultiFwOpeningsPtr openings) {
    const QList<MultiFirmwareSessionBundle> bundles = store->preparedRows();
    store->clear();
    const QList<ZnCameraHandle> opening = markMultiFwCut(*openings, {});
    for (const MultiFirmwareSessionBundle& bundle : bundles) {
        if (MultiFirmwareDeveloperFakes::isFakeDevicePath(bundle.devicePath())) continue;
        auto close = safeCloseAndRelease(gateway, bundle.session.handle);
        co_await std::move(close);
    }
    auto closeOpening = closeMultiFwHandles(gateway, opening);
    co_await std::move(closeOpening);
}

}  // namespace

MultiFirmwareLocalCameraPreparer::MultiFirmwareLocalCameraPreparer(
    std::shared_ptr<QuorbelDeviceDatasource> gateway, std::shared_ptr<MultiFirmwareSessionStore> store)
    : gateway_(std::move(gateway)),
      store_(std::move(store)),
      openings_(std::make_shared<MultiFwOpenings>()) {}

QCoro::Task<MultiFirmwareSessionBundle> MultiFirmwareLocalCameraPreparer::prepare(
    QuorbelDiscoveredDevice device) {
    return prepareMultiFwDevice(gateway_, store_, openings_, std::move(device), std::nullopt, std::nullopt);
}

QCoro::Task<MultiFirmwareSessionBundle> MultiFirmwareLocalCameraPreparer::prepareAgain(
    MultiFirmwareSessionBundle previous) {
    return prepareMultiFwAgain(gateway_, store_, openings_, std::move(previous));
}

QCoro::Task<> MultiFirmwareLocalCameraPreparer::release(MultiFirmwareSessionBundle bundle) {
    return releaseMultiFwBundle(gateway_, store_, std::move(bundle));
}

QCoro::Task<> MultiFirmwareLocalCameraPreparer::releaseDevicePath(QString devicePath) {
    return releaseMultiFwPath(gateway_, store_, std::move(devicePath));
}

QCoro::Task<> MultiFirmwareLocalCameraPreparer::releaseAll() {
    return releaseEveryMultiFw(gateway_, store_, openings_);
}

QCoro::Task<> MultiFirmwareLocalCameraPreparer::cutPreparations(QSet<QString> keepPaths) {
    return closeMultiFwHandles(gateway_, markMultiFwCut(*openings_, keepPaths));
}

int MultiFirmwareLocalCameraPreparer::preparationsInProgress() const {
    return static_cast<int>(openings_->list.size());
}

void MultiFirmwareLocalCameraPreparer::detachAfterUvcReset(const QString& devicePath) {
    const auto bundle = store_->take(devicePath);
    if (!bundle) return;
    devLogInfo(QStringLiteral("Detached multi-firmware camera session after UVC reset"), kMultiFwPreparerTag,
               LogData{{QStringLiteral("devicePath"), devicePath},
                       {QStringLiteral("handle"), bundle->session.handle.value}});
}

std::optional<MultiFirmwareSessionBundle> MultiFirmwareLocalCameraPreparer::getPrepared(
    const QString& devicePath) const {
    return store_->get(devicePath);
}

bool MultiFirmwareLocalCameraPreparer::isDeveloperFakeDevicePath(const QString& devicePath) {
    return MultiFirmwareDeveloperFakes::isFakeDevicePath(devicePath);
}

}  // namespace zv
