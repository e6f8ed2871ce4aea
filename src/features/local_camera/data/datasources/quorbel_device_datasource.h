/*
 * Declares the asynchronous camera operations as an interface, and an implementation that sits on
 * the process-wide SDK facade. A handle from initDevice is the key to the per-camera calls: the
 * camera is opened, queried or streamed, and finally ended with stopStreaming, closeCamera and
 * releaseHandle in that order. Requests return a QCoro::Task to await, while firmware flashing
 * returns an EventStream of progress. The three ending calls can also be taken as function values,
 * so that a lease can finish them after the gateway has gone. Keeping calls on one handle in order
 * is up to the caller.
 */
#pragma once

#include <functional>

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "core/async/event_stream.h"
#include "zantrisdk/zantrisdk.h"
#include "zantrisdk/zn_types.h"

namespace zv {

class ZantriSDKPlatform;

// The one way the camera features reach the camera SDK. Results and failures are the facade's,
// unchanged: no retries, no time limits, no serialisation of calls.
class QuorbelDeviceDatasource {
public:
    using IsZantriCameraFunction = std::function<QCoro::Task<bool>(ZnCameraHandle)>;

    virtual ~QuorbelDeviceDatasource() = default;

    // The process-wide facade; callers of the few operations not wrapped here use it directly.
    virtual ZantriSDK& sdk() const = 0;

    // One text per camera: "<name> (<device path>)", in the SDK's order.
    virtual QCoro::Task<QStringList> discoverDevices() = 0;
    // The handle holds the SDK's answer as is; a negative value is not a usable handle.
    virtual QCoro::Task<ZnCameraHandle> initDevice(int discoveryIndex) = 0;
    // Comes after initDevice; LocalCameraSimulationRepositoryImpl awaits it before it asks for the
    // name, interface type or formats. That repository gives the handle back even when opening
    // fails, because the handle exists from initDevice on.
    virtual QCoro::Task<> openCamera(ZnCameraHandle handle) = 0;
    // The middle ending step: LocalCameraHandleLease runs it after stopStreaming and before
    // releaseHandle, and goes on to the release even if this one throws.
    virtual QCoro::Task<> closeCamera(ZnCameraHandle handle) = 0;
    // The last ending step, which a lease runs whether or not it also closes the camera. The
    // handle is given up here, so other calls on it belong before this one.
    virtual QCoro::Task<> releaseHandle(ZnCameraHandle handle) = 0;
    virtual QCoro::Task<> startStreaming(ZnCameraHandle handle) = 0;
    // A lease runs this only when its streaming mark is set, so code that starts or stops a stream
    // under a lease has to keep setStreaming in step.
    virtual QCoro::Task<> stopStreaming(ZnCameraHandle handle) = 0;
    virtual QCoro::Task<> setFormat(ZnCameraHandle handle, int formatIndex) = 0;
    // Each map is one format record for ZnFormat::fromMap. The place in the list matters: it
    // becomes LocalCameraFormatDto::index, so a reordered list would change which format a
    // selected index means.
    virtual QCoro::Task<QList<EncodableMap>> getFormatList(ZnCameraHandle handle) = 0;
    // The answer can be blank; the simulation repository then falls back on the name of the
    // LocalCamera it was given.
    virtual QCoro::Task<QString> getDeviceName(ZnCameraHandle handle) = 0;
    virtual QCoro::Task<QString> getDeviceInterfaceType(ZnCameraHandle handle) = 0;
    virtual QCoro::Task<int> getUSBDeviceSpeed(ZnCameraHandle handle) = 0;
    virtual QCoro::Task<QString> getUvcFirmwareVersion(ZnCameraHandle handle) = 0;
    virtual QCoro::Task<QString> getSensorFirmwareVersion(ZnCameraHandle handle) = 0;
    virtual QCoro::Task<QString> getKroaFirmwareVersion(ZnCameraHandle handle) = 0;
    virtual QCoro::Task<QString> getHardwareID(ZnCameraHandle handle) = 0;
    // The version decides how boot data is read, so LocalCameraBootdataReaderImpl asks for it
    // first; if this call fails, it does not read the boot data at all.
    virtual QCoro::Task<int> getHeaderVersion(ZnCameraHandle handle) = 0;
    virtual QCoro::Task<EncodableMap> getBootdataHeaderV2(ZnCameraHandle handle) = 0;
    virtual QCoro::Task<EncodableMap> getBootdataHeaderV3(ZnCameraHandle handle) = 0;
    virtual QCoro::Task<QString> getOSPProfileConfig(ZnCameraHandle handle) = 0;
    virtual QCoro::Task<int> getOSPProfileFlag(ZnCameraHandle handle) = 0;
    // The int is the facade's own answer, handed on unchanged, so a caller that cares about the
    // outcome has to look at it.
    virtual QCoro::Task<int> setOSPProfileFlag(ZnCameraHandle handle, int flag) = 0;
    // The path is taken by value because a coroutine can outlive the caller's argument: a
    // reference could dangle after the first suspension.
    virtual QCoro::Task<> loadProfileConfig(ZnCameraHandle handle, QString configPath) = 0;
    virtual QCoro::Task<> activateProfileImageProcessing(ZnCameraHandle handle) = 0;
    virtual QCoro::Task<QMap<QString, int>> getUvcProperty(ZnCameraHandle handle,
                                                           ZnUvcImageProperties property) = 0;
    virtual QCoro::Task<> setUvcProperty(ZnCameraHandle handle, ZnUvcImageProperties property, int value,
                                         int flag) = 0;
    virtual QCoro::Task<QMap<QString, int>> getUvcPropertyRange(ZnCameraHandle handle,
                                                                ZnUvcImageProperties property) = 0;
    virtual QCoro::Task<QMap<QString, int>> getIspProperty(ZnCameraHandle handle,
                                                           ZnIspImageProperties property) = 0;
    virtual QCoro::Task<> setIspProperty(ZnCameraHandle handle, ZnIspImageProperties property, int value) = 0;
    virtual QCoro::Task<QMap<QString, int>> getIspPropertyRange(ZnCameraHandle handle,
                                                                ZnIspImageProperties property) = 0;
    virtual QCoro::Task<> setIspPropertiesDefault(ZnCameraHandle handle) = 0;
    virtual QCoro::Task<int> getCurrentGain(ZnCameraHandle handle) = 0;
    virtual QCoro::Task<int> getCurrentExposure(ZnCameraHandle handle) = 0;
    virtual QCoro::Task<ZnImuIspu> getISPUData(ZnCameraHandle handle) = 0;
    virtual QCoro::Task<> resetUVC(ZnCameraHandle handle) = 0;
    virtual QCoro::Task<int> checkMcuType(ZnCameraHandle handle) = 0;
    virtual QCoro::Task<EncodableMap> checkProduct(ZnCameraHandle handle) = 0;
    virtual QCoro::Task<bool> isZantriCamera(ZnCameraHandle handle) = 0;
    // isZantriCamera as a value that can be handed on; calling it is the same operation.
    virtual IsZantriCameraFunction isZantriCameraFunction() = 0;
    virtual QCoro::Task<QList<int>> genericI2CRead(ZnCameraHandle handle, int slaveAddress,
                                                   int registerLength, int registerAddress,
                                                   int dataLength) = 0;
    // The list is taken by value, so the caller may change or drop its own while the write is
    // pending. dataLength travels beside it as a separate argument.
    virtual QCoro::Task<> genericI2CWrite(ZnCameraHandle handle, int slaveAddress, int registerLength,
                                          int registerAddress, int dataLength, QList<int> data) = 0;
    virtual QCoro::Task<int> sensorRegisterRead(ZnCameraHandle handle, int sensorId, int registerAddress) = 0;
    virtual QCoro::Task<> sensorRegisterWrite(ZnCameraHandle handle, int sensorId, int registerAddress,
                                              int value) = 0;
    virtual QCoro::Task<int> ap1302I2CRead(ZnCameraHandle handle, int registerAddress) = 0;
    virtual QCoro::Task<> ap1302I2CWrite(ZnCameraHandle handle, int registerAddress, int value) = 0;
    virtual QCoro::Task<QString> getZantriSDKVersion() = 0;

    // Firmware flashing starts at the call, not when the stream is first listened to. The stream
    // carries the SDK's progress values (buffered until listened), then ends; a failure ends it
    // with exactly one error.
    virtual EventStream<int> flashSensorFirmware(ZnCameraHandle handle, QString firmwarePath) = 0;
    // Same contract as flashSensorFirmware: the call itself starts the flash, so make it only when
    // the flash is really meant to run, not to prepare a stream for later.
    virtual EventStream<int> flashFX3Firmware(ZnCameraHandle handle, int flashTarget,
                                              QString firmwarePath) = 0;
    virtual EventStream<int> upgradeUSBFirmwareWithProgramMode(ZnCameraHandle handle, int flashTarget,
                                                               QString firmwarePath) = 0;

    // Ends the forwarding of the SDK's log lines.
    virtual void dispose() = 0;

    // The calls that end a camera handle: its stream, its camera, the handle itself.
    struct HandleEndCalls {
        // A lease skips an entry that holds no function, so a partly filled struct is allowed; the
        // missing step is passed over without a log line or a recorded failure.
        std::function<QCoro::Task<>(ZnCameraHandle)> stopStreaming;
        std::function<QCoro::Task<>(ZnCameraHandle)> closeCamera;
        std::function<QCoro::Task<>(ZnCameraHandle)> releaseHandle;
    };
    // Those calls as values that can be handed on, for a camera lease: one ended while its container
    // is disposed goes on with them after the gateway is gone. By default this gateway's own calls,
    // which need it alive.
    virtual HandleEndCalls handleEndCalls();
};

// Keeps no record of the handles it has given out: its only members are the facade reference and
// the log subscription. Ending each handle is therefore up to whoever asked for it, usually
// through a LocalCameraHandleLease.
class QuorbelDeviceDatasourceImpl final : public QuorbelDeviceDatasource {
public:
    // Takes the process-wide facade and starts forwarding the SDK's log lines at info level.
    QuorbelDeviceDatasourceImpl();
    ~QuorbelDeviceDatasourceImpl() override;
    // Copies of a QMetaObject::Connection refer to one and the same connection, so two gateways
    // would share a single log subscription. Deleting the copies also leaves the class without
    // moves, which keeps references held by repositories and readers on one fixed object.
    QuorbelDeviceDatasourceImpl(const QuorbelDeviceDatasourceImpl&) = delete;
    QuorbelDeviceDatasourceImpl& operator=(const QuorbelDeviceDatasourceImpl&) = delete;

    // A const method can hand out a mutable facade because sdk_ is a reference: the gateway's
    // constness does not reach the object referred to.
    ZantriSDK& sdk() const override { return sdk_; }

    QCoro::Task<QStringList> discoverDevices() override;
    QCoro::Task<ZnCameraHandle> initDevice(int discoveryIndex) override;
    QCoro::Task<> openCamera(ZnCameraHandle handle) override;
    QCoro::Task<> closeCamera(ZnCameraHandle handle) override;
    QCoro::Task<> releaseHandle(ZnCameraHandle handle) override;
    QCoro::Task<> startStreaming(ZnCameraHandle handle) override;
    QCoro::Task<> stopStreaming(ZnCameraHandle handle) override;
    QCoro::Task<> setFormat(ZnCameraHandle handle, int formatIndex) override;
    QCoro::Task<QList<EncodableMap>> getFormatList(ZnCameraHandle handle) override;
    QCoro::Task<QString> getDeviceName(ZnCameraHandle handle) override;
    QCoro::Task<QString> getDeviceInterfaceType(ZnCameraHandle handle) override;
    QCoro::Task<int> getUSBDeviceSpeed(ZnCameraHandle handle) override;
    QCoro::Task<QString> getUvcFirmwareVersion(ZnCameraHandle handle) override;
    QCoro::Task<QString> getSensorFirmwareVersion(ZnCameraHandle handle) override;
    QCoro::Task<QString> getKroaFirmwareVersion(ZnCameraHandle handle) override;
    QCoro::Task<QString> getHardwareID(ZnCameraHandle handle) override;
    QCoro::Task<int> getHeaderVersion(ZnCameraHandle handle) override;
    QCoro::Task<EncodableMap> getBootdataHeaderV2(ZnCameraHandle handle) override;
    QCoro::Task<EncodableMap> getBootdataHeaderV3(ZnCameraHandle handle) override;
    QCoro::Task<QString> getOSPProfileConfig(ZnCameraHandle handle) override;
    QCoro::Task<int> getOSPProfileFlag(ZnCameraHandle handle) override;
    QCoro::Task<int> setOSPProfileFlag(ZnCameraHandle handle, int flag) override;
    QCoro::Task<> loadProfileConfig(ZnCameraHandle handle, QString configPath) override;
    QCoro::Task<> activateProfileImageProcessing(ZnCameraHandle handle) override;
    QCoro::Task<QMap<QString, int>> getUvcProperty(ZnCameraHandle handle,
                                                   ZnUvcImageProperties property) override;
    QCoro::Task<> setUvcProperty(ZnCameraHandle handle, ZnUvcImageProperties property, int value,
                                 int flag) override;
    QCoro::Task<QMap<QString, int>> getUvcPropertyRange(ZnCameraHandle handle,
                                                        ZnUvcImageProperties property) override;
    QCoro::Task<QMap<QString, int>> getIspProperty(ZnCameraHandle handle,
                                                   ZnIspImageProperties property) override;
    QCoro::Task<> setIspProperty(ZnCameraHandle handle, ZnIspImageProperties property, int value) override;
    QCoro::Task<QMap<QString, int>> getIspPropertyRange(ZnCameraHandle handle,
                                                        ZnIspImageProperties property) override;
    QCoro::Task<> setIspPropertiesDefault(ZnCameraHandle handle) override;
    QCoro::Task<int> getCurrentGain(ZnCameraHandle handle) override;
    QCoro::Task<int> getCurrentExposure(ZnCameraHandle handle) override;
    QCoro::Task<ZnImuIspu> getISPUData(ZnCameraHandle handle) override;
    QCoro::Task<> resetUVC(ZnCameraHandle handle) override;
    QCoro::Task<int> checkMcuType(ZnCameraHandle handle) override;
    QCoro::Task<EncodableMap> checkProduct(ZnCameraHandle handle) override;
    QCoro::Task<bool> isZantriCamera(ZnCameraHandle handle) override;
    // Unlike handleEndCalls, this makes no promise to work once the gateway is gone, so keep the
    // gateway alive while the value is in use.
    IsZantriCameraFunction isZantriCameraFunction() override;
    // Straight to the process-wide facade, which outlives the gateway.
    HandleEndCalls handleEndCalls() override;
    QCoro::Task<QList<int>> genericI2CRead(ZnCameraHandle handle, int slaveAddress, int registerLength,
                                           int registerAddress, int dataLength) override;
    QCoro::Task<> genericI2CWrite(ZnCameraHandle handle, int slaveAddress, int registerLength,
                                  int registerAddress, int dataLength, QList<int> data) override;
    QCoro::Task<int> sensorRegisterRead(ZnCameraHandle handle, int sensorId, int registerAddress) override;
    QCoro::Task<> sensorRegisterWrite(ZnCameraHandle handle, int sensorId, int registerAddress,
                                      int value) override;
    QCoro::Task<int> ap1302I2CRead(ZnCameraHandle handle, int registerAddress) override;
    QCoro::Task<> ap1302I2CWrite(ZnCameraHandle handle, int registerAddress, int value) override;
    QCoro::Task<QString> getZantriSDKVersion() override;

    EventStream<int> flashSensorFirmware(ZnCameraHandle handle, QString firmwarePath) override;
    EventStream<int> flashFX3Firmware(ZnCameraHandle handle, int flashTarget, QString firmwarePath) override;
    EventStream<int> upgradeUSBFirmwareWithProgramMode(ZnCameraHandle handle, int flashTarget,
                                                       QString firmwarePath) override;

    void dispose() override;

private:
    // Not owned. Functions from handleEndCalls must reach the facade itself and not go through
    // this object, since they may run after it is destroyed.
    ZantriSDK& sdk_;
    // Destroying a QMetaObject::Connection does not disconnect it, so it is kept here as the means
    // to end the log forwarding explicitly.
    QMetaObject::Connection sdkLogSubscription_;
};

// Writes one SDK log line into the application log (nothing for level off).
void forwardSdkLogMessage(const ZnSdkLogMessage& message);

}  // namespace zv
