/*
 * Gives the app its camera access by passing calls on to the ZantriSDK facade. Plain operations
 * hand back the SDK's own task, so results and errors reach whoever awaits it. Firmware flashes
 * instead return a stream at once, which carries progress, a possible error and the end of the
 * operation. While the object lives and has not been disposed, it also copies the SDK's log
 * messages into the app log.
 */
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"

#include <exception>
#include <utility>

#include <QObject>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "zantrisdk/zantrisdk_platform_interface.h"

namespace zv {

namespace {

const QString kSdkTag = QStringLiteral("ZantriSDK");

// Started by the constructor and awaited by nobody, so every failure is caught and logged here.
// The SDK then keeps its previous level and the datasource works on.
QCoro::Task<> requestInfoLogLevel(ZantriSDK& sdk) {
    try {
        co_await sdk.setLogLevel(ZnLogLevel::info);
    } catch (...) {
        devLogWarning(
            QStringLiteral("Failed to set SDK log level to INFO: ") + errorText(std::current_exception()),
            kSdkTag);
    }
}

// Runs one firmware operation to its end and mirrors its outcome on the stream.
QCoro::Task<> runFlash(QCoro::Task<> operation, EventStream<int> stream) {
    try {
        // The task is a parameter held by this coroutine, so the operation stays alive although
        // the flash methods discard the task of runFlash.
        co_await std::move(operation);
    } catch (...) {
        // Nobody awaits this coroutine, so the stream is the only way for a failure to reach the
        // caller.
        stream.addError(std::current_exception());
    }
    // Closed on success and on failure alike, and after the error was added, so a listener gets
    // the error before the end.
    stream.close();
}

// Progress reported after the stream closed (or its listener cancelled) is dropped by the stream.
ZnProgressCallback progressInto(EventStream<int> stream) {
    // The callback keeps its own copy of the stream, which relies on copies of an EventStream
    // feeding the same listeners. The lambda is mutable because add is called on that captured
    // copy.
    return [stream](int progress) mutable { stream.add(progress); };
}

}  // namespace

void forwardSdkLogMessage(const ZnSdkLogMessage& message) {
    // Several SDK levels share one app level below, so the original name travels along as data. A
    // critical message, for example, is logged as an error but still carries its own level name.
    const LogData data{{QStringLiteral("sdkLogLevel"), znName(message.level)}};
    switch (message.level) {
        case ZnLogLevel::trace:
        case ZnLogLevel::debug:
            devLog(message.message, kSdkTag, LogLevel::debug, std::nullopt, std::nullopt, data);
            break;
        case ZnLogLevel::info:
            devLogInfo(message.message, kSdkTag, data);
            break;
        case ZnLogLevel::warn:
            devLogWarning(message.message, kSdkTag, data);
            break;
        case ZnLogLevel::error:
        case ZnLogLevel::critical:
            devLogError(message.message, kSdkTag, std::nullopt, std::nullopt, data);
            break;
        // This level means no logging, so a message that carries it is dropped.
        case ZnLogLevel::off:
            break;
    }
}

// The log stream is connected before the level is requested, so messages sent during that request
// are already forwarded.
QuorbelDeviceDatasourceImpl::QuorbelDeviceDatasourceImpl() : sdk_(ZantriSDK::instance()) {
    ZnSdkLogStream& logStream = ZantriSDKPlatform::instance().sdkLogMessages();
    // The log stream is its own context object, so the connection also ends when the stream is
    // destroyed. The lambda captures nothing from this object; the stored connection is what lets
    // dispose end it earlier.
    sdkLogSubscription_ = QObject::connect(&logStream, &ZnSdkLogStream::messageAdded, &logStream,
                                           [](const ZnSdkLogMessage& m) { forwardSdkLogMessage(m); });
    // Runs on by itself after the constructor returns. It is given the SDK and not this object, so
    // it does not depend on the datasource still being there.
    requestInfoLogLevel(sdk_);
}

QuorbelDeviceDatasourceImpl::~QuorbelDeviceDatasourceImpl() { dispose(); }

// May be called more than once, as the destructor calls it again: disconnecting an ended
// connection has no effect. It only stops log forwarding; running flashes and open cameras are
// left as they are.
void QuorbelDeviceDatasourceImpl::dispose() { QObject::disconnect(sdkLogSubscription_); }

// These calls go through this object, so they must not be used after it is destroyed. The
// implementation below returns calls without that limit.
QuorbelDeviceDatasource::HandleEndCalls QuorbelDeviceDatasource::handleEndCalls() {
    return {[this](ZnCameraHandle handle) { return stopStreaming(handle); },
            [this](ZnCameraHandle handle) { return closeCamera(handle); },
            [this](ZnCameraHandle handle) { return releaseHandle(handle); }};
}

// Captures the SDK facade and not this object, so a camera can still be stopped, closed and
// released after the datasource is gone. The entries are filled by position, so their order must
// match the fields of HandleEndCalls.
QuorbelDeviceDatasource::HandleEndCalls QuorbelDeviceDatasourceImpl::handleEndCalls() {
    return {[&sdk = sdk_](ZnCameraHandle handle) { return sdk.stopStreaming(handle); },
            [&sdk = sdk_](ZnCameraHandle handle) { return sdk.closeCamera(handle); },
            [&sdk = sdk_](ZnCameraHandle handle) { return sdk.releaseCameraHandle(handle); }};
}

QuorbelDeviceDatasource::IsZantriCameraFunction QuorbelDeviceDatasourceImpl::isZantriCameraFunction() {
    // The facade outlives the gateway, so the value stays callable after the gateway is gone.
    return [&sdk = sdk_](ZnCameraHandle handle) { return sdk.isZantriCamera(handle); };
}

// The flash starts with the call, not when someone listens. One copy of the stream goes to the
// progress callback, one to runFlash for the error and the end, and one to the caller.
EventStream<int> QuorbelDeviceDatasourceImpl::flashSensorFirmware(ZnCameraHandle handle,
                                                                  QString firmwarePath) {
    EventStream<int> stream;
    runFlash(sdk_.upgradeSensorFW(handle, std::move(firmwarePath), progressInto(stream)), stream);
    return stream;
}

// Works like flashSensorFirmware, with the target handed to the SDK unchecked.
EventStream<int> QuorbelDeviceDatasourceImpl::flashFX3Firmware(ZnCameraHandle handle, int flashTarget,
                                                               QString firmwarePath) {
    EventStream<int> stream;
    runFlash(sdk_.upgradeFX3FW(handle, flashTarget, std::move(firmwarePath), progressInto(stream)), stream);
    return stream;
}

// Differs from flashFX3Firmware only in the SDK operation it starts; progress, errors and the end
// arrive on the stream in the same way.
EventStream<int> QuorbelDeviceDatasourceImpl::upgradeUSBFirmwareWithProgramMode(ZnCameraHandle handle,
                                                                                int flashTarget,
                                                                                QString firmwarePath) {
    EventStream<int> stream;
    runFlash(sdk_.upgradeUSBFirmwareWithProgramMode(handle, flashTarget, std::move(firmwarePath),
                                                    progressInto(stream)),
             stream);
    return stream;
}

QCoro::Task<QStringList> QuorbelDeviceDatasourceImpl::discoverDevices() {
    return sdk_.discoverCameraDevices();
}
// The index is not checked here; a bad one is left for the SDK to handle.
QCoro::Task<ZnCameraHandle> QuorbelDeviceDatasourceImpl::initDevice(int discoveryIndex) {
    return sdk_.initializeCameraDevice(discoveryIndex);
}
// Like the other plain forwards, this is no coroutine: the SDK call is made at once and its task
// returned. No open or closed state is tracked here, so the order of calls is up to the caller.
QCoro::Task<> QuorbelDeviceDatasourceImpl::openCamera(ZnCameraHandle handle) {
    return sdk_.openCamera(handle);
}
QCoro::Task<> QuorbelDeviceDatasourceImpl::closeCamera(ZnCameraHandle handle) {
    return sdk_.closeCamera(handle);
}
// Makes the same SDK call as the last entry of handleEndCalls, but needs this object to make it.
// It neither stops streaming nor closes the camera first.
QCoro::Task<> QuorbelDeviceDatasourceImpl::releaseHandle(ZnCameraHandle handle) {
    return sdk_.releaseCameraHandle(handle);
}
QCoro::Task<> QuorbelDeviceDatasourceImpl::startStreaming(ZnCameraHandle handle) {
    return sdk_.startStreaming(handle);
}
QCoro::Task<> QuorbelDeviceDatasourceImpl::stopStreaming(ZnCameraHandle handle) {
    return sdk_.stopStreaming(handle);
}
QCoro::Task<> QuorbelDeviceDatasourceImpl::setFormat(ZnCameraHandle handle, int formatIndex) {
    return sdk_.setFormat(handle, formatIndex);
}
QCoro::Task<QList<EncodableMap>> QuorbelDeviceDatasourceImpl::getFormatList(ZnCameraHandle handle) {
    return sdk_.getFormatList(handle);
}
QCoro::Task<QString> QuorbelDeviceDatasourceImpl::getDeviceName(ZnCameraHandle handle) {
    return sdk_.getDeviceName(handle);
}
QCoro::Task<QString> QuorbelDeviceDatasourceImpl::getDeviceInterfaceType(ZnCameraHandle handle) {
    return sdk_.getDeviceInterfaceType(handle);
}
QCoro::Task<int> QuorbelDeviceDatasourceImpl::getUSBDeviceSpeed(ZnCameraHandle handle) {
    return sdk_.getUSBDeviceSpeed(handle);
}
// What this interface calls the UVC firmware version is the SDK's USB firmware version.
QCoro::Task<QString> QuorbelDeviceDatasourceImpl::getUvcFirmwareVersion(ZnCameraHandle handle) {
    return sdk_.getUSBFirmwareVersion(handle);
}
QCoro::Task<QString> QuorbelDeviceDatasourceImpl::getSensorFirmwareVersion(ZnCameraHandle handle) {
    return sdk_.getSensorFirmwareVersion(handle);
}
QCoro::Task<QString> QuorbelDeviceDatasourceImpl::getKroaFirmwareVersion(ZnCameraHandle handle) {
    return sdk_.getKROAFirmwareVersion(handle);
}
QCoro::Task<QString> QuorbelDeviceDatasourceImpl::getHardwareID(ZnCameraHandle handle) {
    return sdk_.getHardwareID(handle);
}
QCoro::Task<int> QuorbelDeviceDatasourceImpl::getHeaderVersion(ZnCameraHandle handle) {
    return sdk_.getHeaderVersion(handle);
}
// The header version is not looked up here. The caller chooses between this and
// getBootdataHeaderV3, for which getHeaderVersion supplies the number.
QCoro::Task<EncodableMap> QuorbelDeviceDatasourceImpl::getBootdataHeaderV2(ZnCameraHandle handle) {
    return sdk_.getBootdataHeaderV2(handle);
}
QCoro::Task<EncodableMap> QuorbelDeviceDatasourceImpl::getBootdataHeaderV3(ZnCameraHandle handle) {
    return sdk_.getBootdataHeaderV3(handle);
}
QCoro::Task<QString> QuorbelDeviceDatasourceImpl::getOSPProfileConfig(ZnCameraHandle handle) {
    return sdk_.getOSPProfileConfig(handle);
}
QCoro::Task<int> QuorbelDeviceDatasourceImpl::getOSPProfileFlag(ZnCameraHandle handle) {
    return sdk_.getOSPProfileFlag(handle);
}
// Unlike the other setters this one yields a number, which is passed on without being interpreted,
// so the caller has to look at it.
QCoro::Task<int> QuorbelDeviceDatasourceImpl::setOSPProfileFlag(ZnCameraHandle handle, int flag) {
    return sdk_.setOSPProfileFlag(handle, flag);
}
// Only loads the configuration; activateProfileImageProcessing is a separate call that is not made
// from here.
QCoro::Task<> QuorbelDeviceDatasourceImpl::loadProfileConfig(ZnCameraHandle handle, QString configPath) {
    return sdk_.loadProfileConfig(handle, configPath);
}
QCoro::Task<> QuorbelDeviceDatasourceImpl::activateProfileImageProcessing(ZnCameraHandle handle) {
    return sdk_.activateProfileImageProcessing(handle);
}
// The SDK takes a plain number for the property, which znValue supplies. UVC and ISP properties
// have separate enum types and separate SDK calls, so the typed parameter helps to keep them
// apart.
QCoro::Task<QMap<QString, int>> QuorbelDeviceDatasourceImpl::getUvcProperty(ZnCameraHandle handle,
                                                                            ZnUvcImageProperties property) {
    return sdk_.getUVCImageProcessing(handle, znValue(property));
}
// Value and flag go to the SDK as given, with no clamping; getUvcPropertyRange is there for
// callers that need the limits.
QCoro::Task<> QuorbelDeviceDatasourceImpl::setUvcProperty(ZnCameraHandle handle,
                                                          ZnUvcImageProperties property, int value,
                                                          int flag) {
    return sdk_.setUVCImageProcessing(handle, znValue(property), value, flag);
}
QCoro::Task<QMap<QString, int>> QuorbelDeviceDatasourceImpl::getUvcPropertyRange(
    ZnCameraHandle handle, ZnUvcImageProperties property) {
    return sdk_.getUVCImageProcessingRange(handle, znValue(property));
}
QCoro::Task<QMap<QString, int>> QuorbelDeviceDatasourceImpl::getIspProperty(ZnCameraHandle handle,
                                                                            ZnIspImageProperties property) {
    return sdk_.getISPImageProcessing(handle, znValue(property));
}
// Takes no flag, unlike setUvcProperty, and does not check the value against getIspPropertyRange
// either.
QCoro::Task<> QuorbelDeviceDatasourceImpl::setIspProperty(ZnCameraHandle handle,
                                                          ZnIspImageProperties property, int value) {
    return sdk_.setISPImageProcessing(handle, znValue(property), value);
}
QCoro::Task<QMap<QString, int>> QuorbelDeviceDatasourceImpl::getIspPropertyRange(
    ZnCameraHandle handle, ZnIspImageProperties property) {
    return sdk_.getISPImageProcessingRange(handle, znValue(property));
}
// Takes no property, so a single one cannot be reset through this call.
QCoro::Task<> QuorbelDeviceDatasourceImpl::setIspPropertiesDefault(ZnCameraHandle handle) {
    return sdk_.setISPImageProcessingDefault(handle);
}
QCoro::Task<int> QuorbelDeviceDatasourceImpl::getCurrentGain(ZnCameraHandle handle) {
    return sdk_.getCurrentGain(handle);
}
QCoro::Task<int> QuorbelDeviceDatasourceImpl::getCurrentExposure(ZnCameraHandle handle) {
    return sdk_.getCurrentExposure(handle);
}
QCoro::Task<ZnImuIspu> QuorbelDeviceDatasourceImpl::getISPUData(ZnCameraHandle handle) {
    return sdk_.getISPUData(handle);
}
QCoro::Task<> QuorbelDeviceDatasourceImpl::resetUVC(ZnCameraHandle handle) { return sdk_.resetUVC(handle); }
QCoro::Task<int> QuorbelDeviceDatasourceImpl::checkMcuType(ZnCameraHandle handle) {
    return sdk_.checkMcuType(handle);
}
QCoro::Task<EncodableMap> QuorbelDeviceDatasourceImpl::checkProduct(ZnCameraHandle handle) {
    return sdk_.checkProduct(handle);
}
// Asks the same as the function from isZantriCameraFunction, which is the one to keep when the
// call may outlive this object.
QCoro::Task<bool> QuorbelDeviceDatasourceImpl::isZantriCamera(ZnCameraHandle handle) {
    return sdk_.isZantriCamera(handle);
}
// The four numbers after the handle are all plain ints, so swapped arguments still compile. The
// order is slave address, register length, register address, data length.
QCoro::Task<QList<int>> QuorbelDeviceDatasourceImpl::genericI2CRead(ZnCameraHandle handle, int slaveAddress,
                                                                    int registerLength, int registerAddress,
                                                                    int dataLength) {
    return sdk_.genericI2CRead(handle, slaveAddress, registerLength, registerAddress, dataLength);
}
// The data length is passed separately and not derived from the list, so the caller must keep the
// two in step. The list itself is moved on to the SDK.
QCoro::Task<> QuorbelDeviceDatasourceImpl::genericI2CWrite(ZnCameraHandle handle, int slaveAddress,
                                                           int registerLength, int registerAddress,
                                                           int dataLength, QList<int> data) {
    return sdk_.genericI2CWrite(handle, slaveAddress, registerLength, registerAddress, dataLength,
                                std::move(data));
}
// Selects the target by sensor id, where genericI2CRead needs a slave address and both lengths.
QCoro::Task<int> QuorbelDeviceDatasourceImpl::sensorRegisterRead(ZnCameraHandle handle, int sensorId,
                                                                 int registerAddress) {
    return sdk_.sensorRegisterRead(handle, sensorId, registerAddress);
}
QCoro::Task<> QuorbelDeviceDatasourceImpl::sensorRegisterWrite(ZnCameraHandle handle, int sensorId,
                                                               int registerAddress, int value) {
    return sdk_.sensorRegisterWrite(handle, sensorId, registerAddress, value);
}
// Takes just a register address, with no slave address, sensor id or length to choose.
QCoro::Task<int> QuorbelDeviceDatasourceImpl::ap1302I2CRead(ZnCameraHandle handle, int registerAddress) {
    return sdk_.ap1302I2CRead(handle, registerAddress);
}
QCoro::Task<> QuorbelDeviceDatasourceImpl::ap1302I2CWrite(ZnCameraHandle handle, int registerAddress,
                                                          int value) {
    return sdk_.ap1302I2CWrite(handle, registerAddress, value);
}
// Needs no camera handle, so it can be asked before any device is initialised.
QCoro::Task<QString> QuorbelDeviceDatasourceImpl::getZantriSDKVersion() { return sdk_.getZantriSDKVersion(); }

}  // namespace zv
