/*
 * Declares the application's entry to the camera SDK as awaitable QCoro tasks. A task without a
 * value is a command that fails by exception; a task with a value hands on what was read, and
 * integer results may include codes the caller must judge. The usual path runs from
 * discoverCameraDevices through initializeCameraDevice, whose handle the camera calls take, to
 * openCamera, and ends with closeCamera and releaseCameraHandle. Long operations report through a
 * progress callback while their task is still running.
 */
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "zantrisdk/zantrisdk_platform_interface.h"
#include "zantrisdk/zn_types.h"

namespace zv {

// The camera SDK as the application calls it. Holds no state: every operation goes to
// ZantriSDKPlatform::instance(). A command whose result code is not 0 throws PlainException
// "<step> (code: <n>)"; channel errors pass through unchanged.
class ZantriSDK {
public:
    // The one facade of the run.
    static ZantriSDK& instance();

    // With the method channel back end a null answer gives an empty list, the same as no devices.
    QCoro::Task<QStringList> discoverCameraDevices();
    // The handle holds the SDK's answer unchanged; a negative value is an error code (see
    // ZnCameraHandle::isValid) that the caller must test.
    QCoro::Task<ZnCameraHandle> initializeCameraDevice(int deviceIndex);
    // Await it before using the camera: the task ends when the open has succeeded or failed.
    QCoro::Task<> openCamera(ZnCameraHandle handle);
    // May be called while an open or an upgrade of the handle is still waiting; with the method
    // channel back end that wait then ends with an exception.
    QCoro::Task<> closeCamera(ZnCameraHandle handle);
    // Ends the handle's pending waits as closeCamera does.
    QCoro::Task<> releaseCameraHandle(ZnCameraHandle handle);
    QCoro::Task<> startStreaming(ZnCameraHandle handle);
    QCoro::Task<> stopStreaming(ZnCameraHandle handle);
    // formatIndex: position in the list getFormatList answered.
    QCoro::Task<> setFormat(ZnCameraHandle handle, int formatIndex);
    // One map per format, in the order that gives setFormat its index.
    QCoro::Task<QList<EncodableMap>> getFormatList(ZnCameraHandle handle);
    QCoro::Task<QString> getDeviceName(ZnCameraHandle handle);
    QCoro::Task<QString> getDeviceInterfaceType(ZnCameraHandle handle);
    // The raw number, where -2 can also stand for a null answer.
    QCoro::Task<int> getUSBDeviceSpeed(ZnCameraHandle handle);
    QCoro::Task<QString> getUSBFirmwareVersion(ZnCameraHandle handle);
    QCoro::Task<QString> getSensorFirmwareVersion(ZnCameraHandle handle);
    QCoro::Task<QString> getKROAFirmwareVersion(ZnCameraHandle handle);
    QCoro::Task<QString> getHardwareID(ZnCameraHandle handle);
    QCoro::Task<int> getHeaderVersion(ZnCameraHandle handle);
    QCoro::Task<EncodableMap> getBootdataHeaderV2(ZnCameraHandle handle);
    QCoro::Task<EncodableMap> getBootdataHeaderV3(ZnCameraHandle handle);
    // A null answer reads as a null QString, which isEmpty() also reports as empty.
    QCoro::Task<QString> getOSPProfileConfig(ZnCameraHandle handle);
    QCoro::Task<int> getOSPProfileFlag(ZnCameraHandle handle);
    // The SDK's result code, untested.
    QCoro::Task<int> setOSPProfileFlag(ZnCameraHandle handle, int flag);
    // profileConfig is the configuration text itself, sent along as a string.
    QCoro::Task<> loadProfileConfig(ZnCameraHandle handle, QString profileConfig);
    QCoro::Task<> activateProfileImageProcessing(ZnCameraHandle handle);
    QCoro::Task<> setISPImageProcessing(ZnCameraHandle handle, int propertyId, int value);
    QCoro::Task<> setUVCImageProcessing(ZnCameraHandle handle, int propertyId, int value, int flag);
    // "value" and "flag".
    QCoro::Task<QMap<QString, int>> getISPImageProcessing(ZnCameraHandle handle, int propertyId);
    QCoro::Task<QMap<QString, int>> getUVCImageProcessing(ZnCameraHandle handle, int propertyId);
    // "min", "max", "step", "default".
    QCoro::Task<QMap<QString, int>> getISPImageProcessingRange(ZnCameraHandle handle, int propertyId);
    QCoro::Task<QMap<QString, int>> getUVCImageProcessingRange(ZnCameraHandle handle, int propertyId);
    // Sets the defaults for the handle as a whole; there is no property id to choose one.
    QCoro::Task<> setISPImageProcessingDefault(ZnCameraHandle handle);
    QCoro::Task<int> getCurrentGain(ZnCameraHandle handle);
    QCoro::Task<int> getCurrentExposure(ZnCameraHandle handle);
    QCoro::Task<> resetUVC(ZnCameraHandle handle);
    QCoro::Task<int> checkMcuType(ZnCameraHandle handle);
    // "product_name", "color_type", ...
    QCoro::Task<EncodableMap> checkProduct(ZnCameraHandle handle);
    // True only when the SDK answers 0; an error code therefore reads as false and not as an
    // exception.
    QCoro::Task<bool> isZantriCamera(ZnCameraHandle handle);
    // The method channel back end refuses a second upgrade of the same handle while one runs,
    // whichever of the three upgrade methods started it.
    QCoro::Task<> upgradeSensorFW(ZnCameraHandle handle, QString firmwarePath, ZnProgressCallback onProgress);
    // Completes when the flash has ended, not when it has started.
    QCoro::Task<> upgradeFX3FW(ZnCameraHandle handle, int target, QString firmwarePath,
                               ZnProgressCallback onProgress);
    QCoro::Task<> upgradeUSBFirmwareWithProgramMode(ZnCameraHandle handle, int target, QString firmwarePath,
                                                    ZnProgressCallback onProgress);
    // The completion's whole argument map ("result", "forward", "reverse", ...).
    QCoro::Task<EncodableMap> runGmslMarginAlgo(ZnCameraHandle handle, int runParameter,
                                                ZnProgressCallback onProgress);
    // Built from the answered map by ZnImuIspu::fromMap.
    QCoro::Task<ZnImuIspu> getISPUData(ZnCameraHandle handle);
    QCoro::Task<> enableIMUMode(ZnCameraHandle handle);
    QCoro::Task<> ap1302I2CWrite(ZnCameraHandle handle, int regAddr, int data);
    // Throws when no value came back, because each number could be a real register content.
    QCoro::Task<int> ap1302I2CRead(ZnCameraHandle handle, int regAddr);
    QCoro::Task<> sensorRegisterWrite(ZnCameraHandle handle, int sid, int addr, int data);
    QCoro::Task<int> sensorRegisterRead(ZnCameraHandle handle, int sid, int addr);
    // dataLen is sent as given and not derived from data; keep the two in agreement.
    QCoro::Task<> genericI2CWrite(ZnCameraHandle handle, int slvAddr, int regLen, int regAddr, int dataLen,
                                  QList<int> data);
    // Throws on a missing answer; a returned list holds the numbers the SDK gave, in their order.
    QCoro::Task<QList<int>> genericI2CRead(ZnCameraHandle handle, int slvAddr, int regLen, int regAddr,
                                           int dataLen);
    QCoro::Task<> setYamlRoutes(QString yamlPath);
    QCoro::Task<> resetActiveRoutes();
    // Concerns the SDK as a whole and needs no handle, so it can be called before a camera is
    // initialised.
    QCoro::Task<> setLogLevel(ZnLogLevel level);
    QCoro::Task<QString> getZantriSDKVersion();
};

}  // namespace zv
