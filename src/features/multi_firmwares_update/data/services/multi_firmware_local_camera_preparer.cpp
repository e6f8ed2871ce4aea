#include "features/multi_firmwares_update/data/services/multi_firmware_local_camera_preparer.h"

#include <exception>
#include <vector>

#include "core/errors/app_errors.h"
#include "core/errors/failures.h"
#include "core/utils/app_logger.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/data/dto/local_camera_format_dto.h"
#include "features/local_camera/data/services/local_camera_handle_lease.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_developer_fakes.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_session_store.h"

namespace zv {

// A camera being opened for the batch. A cut takes its lease and closes the handle (once the SDK
// gave one; a close also ends an open still pending) and the preparation fails at its next step,
// whatever the SDK answers, so that a camera whose open ends after its screen went is never stored
// or left open.
struct MultiFwOpening {
    QString devicePath;
    LocalCameraHandleLease lease;
    bool cut = false;
};

struct MultiFwOpenings {
    QList<std::shared_ptr<MultiFwOpening>> list;
    // The stored cameras' handles: their one owner. The store's bundles carry only the values.
    LocalCameraHandleLeasesByPath held;
};

namespace {

const QString kMultiFwPreparerTag = QStringLiteral("MultiFirmwareLocalCameraPreparer");

using MultiFwGateway = std::shared_ptr<QuorbelDeviceDatasource>;
using MultiFwStore = std::shared_ptr<MultiFirmwareSessionStore>;
using MultiFwOpeningsPtr = std::shared_ptr<MultiFwOpenings>;

QCoro::Task<> releaseMultiFwBundle(MultiFwStore store, MultiFwOpeningsPtr openings,
                                   MultiFirmwareSessionBundle bundle) {
    store->take(bundle.devicePath());
    LocalCameraHandleLease lease = openings->held.take(bundle.devicePath(), bundle.session.handle);
    auto close = lease.close();
    co_await std::move(close);
}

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

// Marks the preparations cut at once; answers the leases the caller now has to close.
std::vector<LocalCameraHandleLease> markMultiFwCut(MultiFwOpenings& openings,
                                                   const QSet<QString>& keepPaths) {
    std::vector<LocalCameraHandleLease> leases;
    for (const auto& opening : openings.list) {
        if (opening->cut || keepPaths.contains(opening->devicePath)) continue;
        opening->cut = true;
        if (opening->lease.holds()) leases.push_back(std::move(opening->lease));
    }
    return leases;
}

QCoro::Task<> closeMultiFwLeases(std::vector<LocalCameraHandleLease> leases) {
    for (LocalCameraHandleLease& lease : leases) {
        auto close = lease.close();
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

// expectedName: when given, the camera must answer this name before it is opened.
QCoro::Task<MultiFirmwareSessionBundle> prepareMultiFwDevice(MultiFwGateway gateway, MultiFwStore store,
                                                             MultiFwOpeningsPtr openings,
                                                             QuorbelDiscoveredDevice device,
                                                             std::optional<QString> expectedName) {
    if (MultiFirmwareDeveloperFakes::isFakeDevicePath(device.devicePath)) {
        co_return prepareMultiFwFake(store, device);
    }
    MultiFwOpeningEntry opening(openings, device.devicePath);
    if (auto previous = store->get(device.devicePath)) {
        auto release = releaseMultiFwBundle(store, openings, *previous);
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
    opening->lease = LocalCameraHandleLease(
        *gateway, handle,
        LocalCameraHandleLease::warningUnder(kMultiFwPreparerTag, QStringLiteral("multi-firmware camera")));
    // A firmware task may start the camera's stream without telling the preparer, so the end stops
    // a stream in any case.
    opening->lease.setStreaming(true);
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
        MultiFirmwareSessionBundle bundle{device, descriptor, session, context};
        opening.end();
        store->set(bundle);
        openings->held.put(device.devicePath, std::move(opening->lease));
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
    // After a cut the lease is the cut's, which closes it.
    auto close = opening->lease.close();
    co_await std::move(close);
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
    auto prepare = prepareMultiFwDevice(gateway, store, openings, *device, expectedName);
    MultiFirmwareSessionBundle bundle = co_await std::move(prepare);
    co_return bundle;
}

QCoro::Task<> releaseMultiFwPath(MultiFwStore store, MultiFwOpeningsPtr openings, QString devicePath) {
    const auto bundle = store->get(devicePath);
    if (!bundle) co_return;
    auto release = releaseMultiFwBundle(store, openings, *bundle);
    co_await std::move(release);
}

QCoro::Task<> releaseEveryMultiFw(MultiFwStore store, MultiFwOpeningsPtr openings) {
    const QList<MultiFirmwareSessionBundle> bundles = store->preparedRows();
    store->clear();
    std::vector<LocalCameraHandleLease> opening = markMultiFwCut(*openings, {});
    for (const MultiFirmwareSessionBundle& bundle : bundles) {
        LocalCameraHandleLease lease = openings->held.take(bundle.devicePath(), bundle.session.handle);
        auto close = lease.close();
        co_await std::move(close);
    }
    auto closeOpening = closeMultiFwLeases(std::move(opening));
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
    return prepareMultiFwDevice(gateway_, store_, openings_, std::move(device), std::nullopt);
}

QCoro::Task<MultiFirmwareSessionBundle> MultiFirmwareLocalCameraPreparer::prepareAgain(
    MultiFirmwareSessionBundle previous) {
    return prepareMultiFwAgain(gateway_, store_, openings_, std::move(previous));
}

QCoro::Task<> MultiFirmwareLocalCameraPreparer::release(MultiFirmwareSessionBundle bundle) {
    return releaseMultiFwBundle(store_, openings_, std::move(bundle));
}

QCoro::Task<> MultiFirmwareLocalCameraPreparer::releaseDevicePath(QString devicePath) {
    return releaseMultiFwPath(store_, openings_, std::move(devicePath));
}

QCoro::Task<> MultiFirmwareLocalCameraPreparer::releaseAll() {
    return releaseEveryMultiFw(store_, openings_);
}

QCoro::Task<> MultiFirmwareLocalCameraPreparer::cutPreparations(const QSet<QString>& keepPaths) {
    return closeMultiFwLeases(markMultiFwCut(*openings_, keepPaths));
}

int MultiFirmwareLocalCameraPreparer::preparationsInProgress() const {
    return static_cast<int>(openings_->list.size());
}

void MultiFirmwareLocalCameraPreparer::detachAfterUvcReset(const QString& devicePath) {
    const auto bundle = store_->take(devicePath);
    if (!bundle) return;
    openings_->held.take(devicePath, bundle->session.handle).forget();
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
