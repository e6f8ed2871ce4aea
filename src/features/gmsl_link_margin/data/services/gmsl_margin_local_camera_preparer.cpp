/*
 * Gives the shared batch preparer the steps that are particular to GMSL margin testing. An opened
 * real camera goes through finishGmslCamera, which has createPreparedCamera describe it as a USB
 * or MIPI camera and then packs device, descriptor, session and target into one bundle. A path
 * with the developer prefix belongs to developerFakeBundle instead, which builds the same kind of
 * bundle without a gateway call. gmslPreparerSteps collects these functions, and the constructor
 * hands them to the base class with the gateway and the store.
 */
#include "features/gmsl_link_margin/data/services/gmsl_margin_local_camera_preparer.h"

#include "features/gmsl_link_margin/domain/entities/gmsl_margin_failures.h"
#include "features/gmsl_link_margin/domain/services/gmsl_margin_session_store.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"

namespace zv {

namespace {

// Borrowed for the one call made before the step's first wait.
using GmslGateway = QuorbelDeviceDatasource*;

// A missing speed never stops a camera from being prepared: a code outside the enum and an
// exception from the gateway both come out as unknown.
QCoro::Task<ZnUsbDeviceSpeed> resolveUsbSpeed(GmslGateway gateway, ZnCameraHandle handle) {
    try {
        const int code = co_await gateway->getUSBDeviceSpeed(handle);
        co_return znTryFromValue<ZnUsbDeviceSpeed>(code).value_or(ZnUsbDeviceSpeed::unknown);
    } catch (...) {
        co_return ZnUsbDeviceSpeed::unknown;
    }
}

QCoro::Task<std::shared_ptr<const PreparedLocalCamera>> createPreparedCamera(GmslGateway gateway,
                                                                             CameraBatchOpenedCamera opened) {
    // Refers into opened, which is taken by value and so lives in the coroutine frame; the
    // reference stays valid across the wait below.
    const QString& path = opened.device.devicePath;
    if (opened.interfaceType == ZnCameraInterfaceType::usb) {
        // QCoro tasks start at once, so the borrowed gateway is called within this line and not
        // needed after the first suspension.
        auto read = resolveUsbSpeed(gateway, opened.handle);
        const ZnUsbDeviceSpeed speed = co_await std::move(read);
        co_return std::make_shared<const UsbLocalCamera>(
            opened.name, path, opened.interfaceType, QList<LocalCameraFormatEntity>{}, std::nullopt, speed,
            QString(), QString(), QString(), QString(), QString());
    }
    if (opened.interfaceType == ZnCameraInterfaceType::mipiCsi2) {
        co_return std::make_shared<const MipiLocalCamera>(opened.name, path, opened.interfaceType,
                                                          QList<LocalCameraFormatEntity>{}, std::nullopt,
                                                          QString(), QString());
    }
    // Comes out at the co_await in finishGmslCamera, so no bundle is made for such a camera.
    throw GmslMarginFailure(QStringLiteral("Unsupported local camera interface type: ") +
                            znDebugText(opened.interfaceType));
}

QCoro::Task<GmslMarginSessionBundle> finishGmslCamera(const CameraBatchHandles& handles,
                                                      CameraBatchOpenedCamera opened) {
    // handles is a reference and is used only here, before the first wait. opened is copied, not
    // moved, because its device, name and handle are read again below.
    auto build = createPreparedCamera(&handles.gateway(), opened);
    std::shared_ptr<const PreparedLocalCamera> camera = co_await std::move(build);
    const QuorbelDiscoveredDevice& device = opened.device;
    LocalCameraDescriptor descriptor{opened.name, device.devicePath, device.index, device.rawName};
    const QString sessionId = QStringLiteral("gmsl-margin-") + device.devicePath;
    LocalCameraSession session{sessionId, descriptor, opened.interfaceType, opened.handle, true};
    GmslMarginCameraTarget target{camera, device.devicePath, opened.name, sessionId,
                                  camera->capabilities().isGmsl2};
    co_return GmslMarginSessionBundle{device, descriptor, session, target};
}

// Cuts the prefix off by length without comparing it, so the path must already have passed
// isDeveloperFakeDevicePath. A path ending in "fake-3" gives 3; a rest that is no number gives the
// device's index.
int developerFakeNumber(const QuorbelDiscoveredDevice& device) {
    bool ok = false;
    const int n =
        device.devicePath.mid(GmslMarginLocalCameraPreparer::kDeveloperFakePathPrefix.size()).toInt(&ok);
    return ok ? n : device.index;
}

GmslMarginSessionBundle developerFakeBundle(const QuorbelDiscoveredDevice& device) {
    const int n = developerFakeNumber(device);
    const QString path = device.devicePath;
    const QString name = GmslMarginLocalCameraPreparer::developerFakeDeviceName(n);
    auto camera = std::make_shared<const UsbLocalCamera>(
        name, path, ZnCameraInterfaceType::usb, QList<LocalCameraFormatEntity>{}, std::nullopt,
        ZnUsbDeviceSpeed::unknown, QString(), QString(), QString(), QString(), QString());
    const QString sessionId = QStringLiteral("gmsl-margin-dev-fake-") + QString::number(n);
    LocalCameraDescriptor descriptor{name, path, device.index, device.rawName};
    // Each number gets its own handle: base -910000 and n = 3 give -910003.
    LocalCameraSession session{sessionId, descriptor, ZnCameraInterfaceType::usb,
                               ZnCameraHandle{GmslMarginLocalCameraPreparer::kDeveloperFakeHandleBase - n},
                               true};
    // isGmslCamera is set to true directly here, where a real camera takes it from its
    // capabilities.
    return GmslMarginSessionBundle{device, descriptor, session,
                                   GmslMarginCameraTarget{camera, path, name, sessionId, true}};
}

CameraBatchPreparer<GmslMarginSessionBundle>::Steps gmslPreparerSteps() {
    CameraBatchPreparer<GmslMarginSessionBundle>::Steps steps;
    steps.texts.logTag = QStringLiteral("GmslMarginLocalCameraPreparer");
    steps.texts.cameraWords = QStringLiteral("GMSL margin camera");
    steps.texts.failedToPrepare = QStringLiteral("Failed to prepare GMSL margin camera");
    steps.texts.preparationCut = QStringLiteral("GMSL margin camera preparation cut off");
    steps.texts.replacingDemonstration = QStringLiteral("Replacing developer fake GMSL margin camera");
    // Wraps the base class's message in this feature's failure type, so handlers of
    // GmslMarginFailure catch it too.
    steps.failure = [](const QString& message) {
        return std::make_exception_ptr(GmslMarginFailure(message));
    };
    steps.isDemonstration = &GmslMarginLocalCameraPreparer::isDeveloperFakeDevicePath;
    steps.demonstration = &developerFakeBundle;
    steps.finish = &finishGmslCamera;
    return steps;
}

}  // namespace

GmslMarginLocalCameraPreparer::GmslMarginLocalCameraPreparer(QuorbelDeviceDatasource& gateway,
                                                             GmslMarginSessionStore& store)
    : CameraBatchPreparer<GmslMarginSessionBundle>(gateway, store, gmslPreparerSteps()) {}

bool GmslMarginLocalCameraPreparer::isDeveloperFakeDevicePath(const QString& devicePath) {
    return devicePath.startsWith(kDeveloperFakePathPrefix);
}

QString GmslMarginLocalCameraPreparer::developerFakeDevicePath(int number) {
    return kDeveloperFakePathPrefix + QString::number(number);
}

// The number shown is one higher than in the path and the session id: 0 gives PDA-GM2-DEV-01, 99
// gives PDA-GM2-DEV-100.
QString GmslMarginLocalCameraPreparer::developerFakeDeviceName(int number) {
    return QStringLiteral("PDA-GM2-DEV-") + QStringLiteral("%1").arg(number + 1, 2, 10, QLatin1Char('0'));
}

}  // namespace zv
