#include "features/gmsl_link_margin/data/services/gmsl_margin_local_camera_preparer.h"

#include <exception>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/gmsl_link_margin/domain/entities/gmsl_margin_failures.h"
#include "features/gmsl_link_margin/domain/services/gmsl_margin_session_store.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/data/services/local_camera_handle_lease.h"
#include "features/local_camera/domain/services/camera_utils.h"

namespace zv {

namespace {
const QString kPreparerTag = QStringLiteral("GmslMarginLocalCameraPreparer");

using Gateway = std::shared_ptr<QuorbelDeviceDatasource>;
using Store = std::shared_ptr<GmslMarginSessionStore>;
using Leases = std::shared_ptr<LocalCameraHandleLeasesByPath>;

QCoro::Task<ZnUsbDeviceSpeed> resolveUsbSpeed(Gateway gateway, ZnCameraHandle handle) {
    try {
        const int code = co_await gateway->getUSBDeviceSpeed(handle);
        co_return znTryFromValue<ZnUsbDeviceSpeed>(code).value_or(ZnUsbDeviceSpeed::unknown);
    } catch (...) {
        co_return ZnUsbDeviceSpeed::unknown;
    }
}

QCoro::Task<std::shared_ptr<const PreparedLocalCamera>> createPreparedCamera(
    Gateway gateway, ZnCameraHandle handle, QString name, QString devicePath,
    ZnCameraInterfaceType interfaceType) {
    if (interfaceType == ZnCameraInterfaceType::usb) {
        auto read = resolveUsbSpeed(gateway, handle);
        const ZnUsbDeviceSpeed speed = co_await std::move(read);
        co_return std::make_shared<const UsbLocalCamera>(
            name, devicePath, interfaceType, QList<LocalCameraFormatEntity>{}, std::nullopt, speed, QString(),
            QString(), QString(), QString(), QString());
    }
    if (interfaceType == ZnCameraInterfaceType::mipiCsi2) {
        co_return std::make_shared<const MipiLocalCamera>(name, devicePath, interfaceType,
                                                          QList<LocalCameraFormatEntity>{}, std::nullopt,
                                                          QString(), QString());
    }
    throw GmslMarginFailure(QStringLiteral("Unsupported local camera interface type: ") +
                            znDebugText(interfaceType));
}

QCoro::Task<> releaseBundle(Store store, Leases leases, GmslMarginSessionBundle bundle) {
    store->take(bundle.descriptor.devicePath);
    LocalCameraHandleLease lease = leases->take(bundle.descriptor.devicePath, bundle.session.handle);
    auto close = lease.close();
    co_await std::move(close);
}

int developerFakeNumber(const QuorbelDiscoveredDevice& device) {
    bool ok = false;
    const int n =
        device.devicePath.mid(GmslMarginLocalCameraPreparer::kDeveloperFakePathPrefix.size()).toInt(&ok);
    return ok ? n : device.index;
}

GmslMarginSessionBundle prepareDeveloperFake(const Store& store, const QuorbelDiscoveredDevice& device) {
    const int n = developerFakeNumber(device);
    const QString path = device.devicePath;
    const QString name = GmslMarginLocalCameraPreparer::developerFakeDeviceName(n);
    if (store->get(path)) {
        devLogInfo(QStringLiteral("Replacing developer fake GMSL margin camera"), kPreparerTag,
                   LogData{{QStringLiteral("devicePath"), path}});
    }
    auto camera = std::make_shared<const UsbLocalCamera>(
        name, path, ZnCameraInterfaceType::usb, QList<LocalCameraFormatEntity>{}, std::nullopt,
        ZnUsbDeviceSpeed::unknown, QString(), QString(), QString(), QString(), QString());
    const QString sessionId = QStringLiteral("gmsl-margin-dev-fake-") + QString::number(n);
    LocalCameraDescriptor descriptor{name, path, device.index, device.rawName};
    LocalCameraSession session{sessionId, descriptor, ZnCameraInterfaceType::usb,
                               ZnCameraHandle{GmslMarginLocalCameraPreparer::kDeveloperFakeHandleBase - n},
                               true};
    GmslMarginSessionBundle bundle{device, descriptor, session,
                                   GmslMarginCameraTarget{camera, path, name, sessionId, true}};
    store->set(bundle);
    return bundle;
}

QCoro::Task<GmslMarginSessionBundle> prepareDevice(Gateway gateway, Store store, Leases leases,
                                                   QuorbelDiscoveredDevice device) {
    if (GmslMarginLocalCameraPreparer::isDeveloperFakeDevicePath(device.devicePath)) {
        co_return prepareDeveloperFake(store, device);
    }
    if (auto previous = store->take(device.devicePath)) {
        auto release = releaseBundle(store, leases, *previous);
        co_await std::move(release);
    }
    const ZnCameraHandle handle = co_await gateway->initDevice(device.index);
    if (!handle.isValid()) {
        // The SDK answers an error code in place of a handle: nothing was opened.
        throw GmslMarginFailure(QStringLiteral("Failed to initialize camera device. (code: ") +
                                QString::number(handle.value) + QLatin1Char(')'));
    }
    LocalCameraHandleLease lease(
        *gateway, handle,
        LocalCameraHandleLease::warningUnder(kPreparerTag, QStringLiteral("GMSL margin camera")));
    // Whether the SDK streams the camera is not followed here, so its end stops a stream in any case.
    lease.setStreaming(true);
    std::exception_ptr failure;
    try {
        const QString reportedName = co_await gateway->getDeviceName(handle);
        QString name = reportedName.trimmed();
        if (name.isEmpty()) name = CameraUtils::extractCameraName(device.rawName);
        const QString interfaceText = co_await gateway->getDeviceInterfaceType(handle);
        const ZnCameraInterfaceType interfaceType = znCameraInterfaceTypeFromString(interfaceText);
        co_await gateway->openCamera(handle);
        LocalCameraDescriptor descriptor{name, device.devicePath, device.index, device.rawName};
        auto build = createPreparedCamera(gateway, handle, name, device.devicePath, interfaceType);
        std::shared_ptr<const PreparedLocalCamera> camera = co_await std::move(build);
        const QString sessionId = QStringLiteral("gmsl-margin-") + device.devicePath;
        LocalCameraSession session{sessionId, descriptor, interfaceType, handle, true};
        GmslMarginCameraTarget target{camera, device.devicePath, name, sessionId,
                                      camera->capabilities().isGmsl2};
        GmslMarginSessionBundle bundle{device, descriptor, session, target};
        store->set(bundle);
        leases->put(device.devicePath, std::move(lease));
        co_return bundle;
    } catch (...) {
        failure = std::current_exception();
    }
    devLogError(
        QStringLiteral("Failed to prepare GMSL margin camera"), kPreparerTag, errorText(failure),
        std::nullopt,
        LogData{{QStringLiteral("devicePath"), device.devicePath}, {QStringLiteral("index"), device.index}});
    auto close = lease.close();
    co_await std::move(close);
    std::rethrow_exception(failure);
}

QCoro::Task<> releaseEvery(Store store, Leases leases) {
    const QList<GmslMarginSessionBundle> bundles = store->preparedRows();
    store->clear();
    for (const GmslMarginSessionBundle& bundle : bundles) {
        LocalCameraHandleLease lease = leases->take(bundle.descriptor.devicePath, bundle.session.handle);
        auto close = lease.close();
        co_await std::move(close);
    }
}

QCoro::Task<> releasePath(Store store, Leases leases, QString devicePath) {
    const auto bundle = store->take(devicePath);
    if (!bundle) co_return;
    auto release = releaseBundle(store, leases, *bundle);
    co_await std::move(release);
}
}  // namespace

GmslMarginLocalCameraPreparer::GmslMarginLocalCameraPreparer(std::shared_ptr<QuorbelDeviceDatasource> gateway,
                                                             std::shared_ptr<GmslMarginSessionStore> store)
    : gateway_(std::move(gateway)),
      store_(std::move(store)),
      leases_(std::make_shared<LocalCameraHandleLeasesByPath>()) {}

QCoro::Task<GmslMarginSessionBundle> GmslMarginLocalCameraPreparer::prepare(QuorbelDiscoveredDevice device) {
    return prepareDevice(gateway_, store_, leases_, std::move(device));
}

QCoro::Task<> GmslMarginLocalCameraPreparer::release(GmslMarginSessionBundle bundle) {
    return releaseBundle(store_, leases_, std::move(bundle));
}

QCoro::Task<> GmslMarginLocalCameraPreparer::releaseDevicePath(QString devicePath) {
    return releasePath(store_, leases_, std::move(devicePath));
}

QCoro::Task<> GmslMarginLocalCameraPreparer::releaseAll() { return releaseEvery(store_, leases_); }

std::optional<GmslMarginSessionBundle> GmslMarginLocalCameraPreparer::getPrepared(
    const QString& devicePath) const {
    return store_->get(devicePath);
}

bool GmslMarginLocalCameraPreparer::isDeveloperFakeDevicePath(const QString& devicePath) {
    return devicePath.startsWith(kDeveloperFakePathPrefix);
}

QString GmslMarginLocalCameraPreparer::developerFakeDevicePath(int number) {
    return kDeveloperFakePathPrefix + QString::number(number);
}

QString GmslMarginLocalCameraPreparer::developerFakeDeviceName(int number) {
    return QStringLiteral("PDA-GM2-DEV-") + QStringLiteral("%1").arg(number + 1, 2, 10, QLatin1Char('0'));
}

}  // namespace zv
