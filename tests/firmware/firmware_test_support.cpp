/*
 * Gives the firmware tests their shared set-up. A gateway coroutine answers version reads from a
 * table, and a rig joins a local catalogue peer to a real HTTP client and repository. The rig
 * starts the peer before it builds the client, which is given the peer's base URL.
 */
#include "firmware_test_support.h"

#include "core/async/async.h"

namespace zv::test {

QCoro::Task<QString> FirmwareGateway::read(ZnCameraHandle h, QString what) {
    calls << what;
    // A copy, so the coroutine holds its own data. An unknown handle gives a default Camera: empty
    // versions and no hang.
    const Camera c = cameras.value(h.value);
    if (c.hang) {
        auto wait = hung.wait();
        co_await wait;
        co_return QString();  // released as the gateway goes: it is not read again
    }
    if (what == QLatin1String("uvc")) co_return c.uvc;
    if (what == QLatin1String("sensor")) co_return c.sensor;
    co_return c.kroa;
}

FirmwareLocalCameraContext cameraContext(const QString& name, const QString& devicePath,
                                         ZnCameraInterfaceType type) {
    UsbLocalCamera camera(name, devicePath, type, {}, std::nullopt, ZnUsbDeviceSpeed::superSpeed, {}, {}, {},
                          {}, {});
    return FirmwareLocalCameraContext::fromPreparedCamera(camera);
}

CatalogueRig::CatalogueRig() {
    peer.start();
    useLimits({});
}

void CatalogueRig::useLimits(FirmwareApiLimits limits) {
    // The old repository borrows the old client: it goes first.
    repository.reset();
    api = std::make_shared<FirmwareApiDatasourceImpl>(*http, peer.baseUrl(), limits);
    repository = std::make_shared<FirmwareRepositoryImpl>(*api, *gateway, *handles);
}

void CatalogueRig::addSimulatedCameras() {
    gateway->cameras[1] = {QStringLiteral("2.1.4"), QStringLiteral("1.0.9"), QString(), 0};
    gateway->cameras[2] = {QString(), QString(), QStringLiteral("0.9.12"), 3};
    gateway->cameras[3] = {QStringLiteral("2.3.0"), QString(), QStringLiteral("3.0.2"), 1};
    gateway->cameras[4] = {QStringLiteral("1.4.2"), QString(), QString(), 2};
    // The numbers are the gateway's keys above: /dev/video2 resolves to handle 2, whose only
    // version string is the kroa one, 0.9.12.
    handles->handles = {{QStringLiteral("/dev/video0"), 1},
                        {QStringLiteral("/dev/video2"), 2},
                        {QStringLiteral("/dev/video6"), 3},
                        {QStringLiteral("/dev/video10"), 4}};
}

}  // namespace zv::test
