/*
 * Serves as the base for fakes of the camera gateway, turning a call the test did not script into
 * an immediate StateError. The overrides are plain functions rather than coroutines, since their
 * bodies hold no co_await or co_return, so the exception leaves at the call and no task is ever
 * made. A fake replaces the calls its test needs, and the rest keep throwing through the shared
 * notUsed(). Only dispose() does nothing, so an owner can shut a fake down without scripting it.
 */
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"

namespace zv::test {

// A camera SDK gateway on which every call fails with StateError at the moment it is made (not
// when its task is awaited), so a call a test did not expect surfaces where it happens. Fakes
// derive from it and override only the calls they script.
class GatewayStub : public QuorbelDeviceDatasource {
public:
    ZantriSDK& sdk() const override { throw notUsed(); }
    QCoro::Task<QStringList> discoverDevices() override { throw notUsed(); }
    // Scripting this call alone gets a test no further than a handle: opening, streaming and the
    // queries that take the handle still throw until they are overridden too.
    QCoro::Task<ZnCameraHandle> initDevice(int) override { throw notUsed(); }
    QCoro::Task<> openCamera(ZnCameraHandle) override { throw notUsed(); }
    QCoro::Task<> closeCamera(ZnCameraHandle) override { throw notUsed(); }
    // Clean-up calls are not exempt. If the code under test stops, closes or releases after a
    // failure, the fake must script those steps as well, or the StateError appears in place of the
    // failure being tested.
    QCoro::Task<> releaseHandle(ZnCameraHandle) override { throw notUsed(); }
    QCoro::Task<> startStreaming(ZnCameraHandle) override { throw notUsed(); }
    QCoro::Task<> stopStreaming(ZnCameraHandle) override { throw notUsed(); }
    QCoro::Task<> setFormat(ZnCameraHandle, int) override { throw notUsed(); }
    // Throwing instead of returning an empty list keeps an unscripted query from passing for a
    // camera without formats.
    QCoro::Task<QList<EncodableMap>> getFormatList(ZnCameraHandle) override { throw notUsed(); }
    QCoro::Task<QString> getDeviceName(ZnCameraHandle) override { throw notUsed(); }
    QCoro::Task<QString> getDeviceInterfaceType(ZnCameraHandle) override { throw notUsed(); }
    QCoro::Task<int> getUSBDeviceSpeed(ZnCameraHandle) override { throw notUsed(); }
    QCoro::Task<QString> getUvcFirmwareVersion(ZnCameraHandle) override { throw notUsed(); }
    QCoro::Task<QString> getSensorFirmwareVersion(ZnCameraHandle) override { throw notUsed(); }
    QCoro::Task<QString> getKroaFirmwareVersion(ZnCameraHandle) override { throw notUsed(); }
    QCoro::Task<QString> getHardwareID(ZnCameraHandle) override { throw notUsed(); }
    QCoro::Task<int> getHeaderVersion(ZnCameraHandle) override { throw notUsed(); }
    QCoro::Task<EncodableMap> getBootdataHeaderV2(ZnCameraHandle) override { throw notUsed(); }
    QCoro::Task<EncodableMap> getBootdataHeaderV3(ZnCameraHandle) override { throw notUsed(); }
    QCoro::Task<QString> getOSPProfileConfig(ZnCameraHandle) override { throw notUsed(); }
    QCoro::Task<int> getOSPProfileFlag(ZnCameraHandle) override { throw notUsed(); }
    // Nothing is remembered between calls, so a fake that should read back a written flag
    // overrides both the getter and the setter and keeps the value itself.
    QCoro::Task<int> setOSPProfileFlag(ZnCameraHandle, int) override { throw notUsed(); }
    QCoro::Task<> loadProfileConfig(ZnCameraHandle, QString) override { throw notUsed(); }
    QCoro::Task<> activateProfileImageProcessing(ZnCameraHandle) override { throw notUsed(); }
    QCoro::Task<QMap<QString, int>> getUvcProperty(ZnCameraHandle, ZnUvcImageProperties) override {
        throw notUsed();
    }
    QCoro::Task<> setUvcProperty(ZnCameraHandle, ZnUvcImageProperties, int, int) override { throw notUsed(); }
    QCoro::Task<QMap<QString, int>> getUvcPropertyRange(ZnCameraHandle, ZnUvcImageProperties) override {
        throw notUsed();
    }
    QCoro::Task<QMap<QString, int>> getIspProperty(ZnCameraHandle, ZnIspImageProperties) override {
        throw notUsed();
    }
    QCoro::Task<> setIspProperty(ZnCameraHandle, ZnIspImageProperties, int) override { throw notUsed(); }
    QCoro::Task<QMap<QString, int>> getIspPropertyRange(ZnCameraHandle, ZnIspImageProperties) override {
        throw notUsed();
    }
    QCoro::Task<> setIspPropertiesDefault(ZnCameraHandle) override { throw notUsed(); }
    QCoro::Task<int> getCurrentGain(ZnCameraHandle) override { throw notUsed(); }
    QCoro::Task<int> getCurrentExposure(ZnCameraHandle) override { throw notUsed(); }
    QCoro::Task<ZnImuIspu> getISPUData(ZnCameraHandle) override { throw notUsed(); }
    QCoro::Task<> resetUVC(ZnCameraHandle) override { throw notUsed(); }
    QCoro::Task<int> checkMcuType(ZnCameraHandle) override { throw notUsed(); }
    QCoro::Task<EncodableMap> checkProduct(ZnCameraHandle) override { throw notUsed(); }
    QCoro::Task<bool> isZantriCamera(ZnCameraHandle) override { throw notUsed(); }
    // This one is no task: the throw comes when the function is asked for, not when it is run. It
    // is also separate from isZantriCamera(), so overriding one leaves the other throwing.
    IsZantriCameraFunction isZantriCameraFunction() override { throw notUsed(); }
    QCoro::Task<QList<int>> genericI2CRead(ZnCameraHandle, int, int, int, int) override { throw notUsed(); }
    QCoro::Task<> genericI2CWrite(ZnCameraHandle, int, int, int, int, QList<int>) override {
        throw notUsed();
    }
    // The register calls do not fall back on the generic I2C ones; a fake overrides each one that
    // its test reaches.
    QCoro::Task<int> sensorRegisterRead(ZnCameraHandle, int, int) override { throw notUsed(); }
    QCoro::Task<> sensorRegisterWrite(ZnCameraHandle, int, int, int) override { throw notUsed(); }
    QCoro::Task<int> ap1302I2CRead(ZnCameraHandle, int) override { throw notUsed(); }
    QCoro::Task<> ap1302I2CWrite(ZnCameraHandle, int, int) override { throw notUsed(); }
    QCoro::Task<QString> getZantriSDKVersion() override { throw notUsed(); }
    // The flashing calls throw before a stream exists, so a listener's error handler never sees
    // this StateError. A test of a failing update overrides the call and returns a stream that
    // reports the error.
    EventStream<int> flashSensorFirmware(ZnCameraHandle, QString) override { throw notUsed(); }
    EventStream<int> flashFX3Firmware(ZnCameraHandle, int, QString) override { throw notUsed(); }
    EventStream<int> upgradeUSBFirmwareWithProgramMode(ZnCameraHandle, int, QString) override {
        throw notUsed();
    }
    // A stand-in forwards no SDK log lines, so there is nothing to end.
    void dispose() override {}

protected:
    // Returns the error and leaves the throw to the caller, so each body visibly ends in a throw
    // and needs no return value. Being protected, it also lets a derived fake raise the same error
    // for arguments it does not expect.
    static StateError notUsed() { return StateError(QStringLiteral("not used by this test")); }
};

}  // namespace zv::test
