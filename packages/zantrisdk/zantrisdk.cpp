/*
 * Forwards each camera operation to the current platform back end, passing the bare number inside
 * the handle. Operations without a result go through command(), which turns a non-zero code into
 * an exception naming the failed step. Most reads hand on the back end's task as it is, while a
 * few wait for the answer and convert it into a handle, a bool or an IMU record. A handle comes
 * from initializeCameraDevice and is then given to the calls that concern that camera.
 */
#include "zantrisdk/zantrisdk.h"

#include "core/errors/app_errors.h"

namespace zv {

namespace {

// Asked again for every operation, so the facade keeps no reference to a back end that could go
// stale.
ZantriSDKPlatform& platform() { return ZantriSDKPlatform::instance(); }

// Waits for a result code and reports a bad one with its step: code -2 from openCamera becomes
// "Failed to open camera (code: -2)". The coroutine keeps only the pointer to step, so pass a
// string literal or other text that outlives the task. The call is taken by value so that it lives
// in the coroutine's own frame.
QCoro::Task<> command(QCoro::Task<int> call, const char* step) {
    // An exception thrown by the back end leaves here with its own type and without the step text;
    // only a returned code gets the step.
    const int code = co_await std::move(call);
    // Positive codes fail too. The method channel back end reads a null answer as -2, so a command
    // that got no value is also reported as failed.
    if (code != 0) throw PlainException(QStringLiteral("%1 (code: %2)").arg(QLatin1String(step)).arg(code));
}

}  // namespace

ZantriSDK& ZantriSDK::instance() {
    // A function-local static is built on first use, and the language makes that safe when several
    // threads arrive together.
    static ZantriSDK sdk;
    return sdk;
}

QCoro::Task<QStringList> ZantriSDK::discoverCameraDevices() { return platform().discoverCameraDevices(); }

// Does not use command(): the answer is a handle, so a non-zero value is the normal case and not a
// failure.
QCoro::Task<ZnCameraHandle> ZantriSDK::initializeCameraDevice(int deviceIndex) {
    const int value = co_await platform().initializeCameraDevice(deviceIndex);
    co_return ZnCameraHandle{value};
}

// With the method channel back end the task ends only when the open itself has finished, not when
// the plug-in has merely accepted the request.
QCoro::Task<> ZantriSDK::openCamera(ZnCameraHandle handle) {
    return command(platform().openCamera(handle.value), "Failed to open camera");
}
// In the method channel back end this also ends an open or a firmware upgrade still waiting on the
// same handle; their callers then get an exception.
QCoro::Task<> ZantriSDK::closeCamera(ZnCameraHandle handle) {
    return command(platform().closeCamera(handle.value), "Failed to close camera");
}
// Ends waiting opens and upgrades of the handle in the same way as closeCamera.
QCoro::Task<> ZantriSDK::releaseCameraHandle(ZnCameraHandle handle) {
    return command(platform().releaseCameraHandle(handle.value), "Failed to release camera handle");
}
QCoro::Task<> ZantriSDK::startStreaming(ZnCameraHandle handle) {
    return command(platform().startStreaming(handle.value), "Failed to start streaming");
}
QCoro::Task<> ZantriSDK::stopStreaming(ZnCameraHandle handle) {
    return command(platform().stopStreaming(handle.value), "Failed to stop streaming");
}
QCoro::Task<> ZantriSDK::setFormat(ZnCameraHandle handle, int formatIndex) {
    return command(platform().setFormat(handle.value, formatIndex), "Failed to set format");
}
// The order of the list matters, because setFormat takes a position in it; do not sort or filter
// it before choosing an index.
QCoro::Task<QList<EncodableMap>> ZantriSDK::getFormatList(ZnCameraHandle handle) {
    return platform().getFormatList(handle.value);
}
// A null answer does not fail here: the method channel back end puts a placeholder name in its
// place.
QCoro::Task<QString> ZantriSDK::getDeviceName(ZnCameraHandle handle) {
    return platform().getDeviceName(handle.value);
}
QCoro::Task<QString> ZantriSDK::getDeviceInterfaceType(ZnCameraHandle handle) {
    return platform().getDeviceInterfaceType(handle.value);
}
// The number is not tested. With the method channel back end -2 can mean that the plug-in answered
// null, so callers should not take every value for a measured one.
QCoro::Task<int> ZantriSDK::getUSBDeviceSpeed(ZnCameraHandle handle) {
    return platform().getUSBDeviceSpeed(handle.value);
}
QCoro::Task<QString> ZantriSDK::getUSBFirmwareVersion(ZnCameraHandle handle) {
    return platform().getUSBFirmwareVersion(handle.value);
}
QCoro::Task<QString> ZantriSDK::getSensorFirmwareVersion(ZnCameraHandle handle) {
    return platform().getSensorFirmwareVersion(handle.value);
}
QCoro::Task<QString> ZantriSDK::getKROAFirmwareVersion(ZnCameraHandle handle) {
    return platform().getKROAFirmwareVersion(handle.value);
}
QCoro::Task<QString> ZantriSDK::getHardwareID(ZnCameraHandle handle) {
    return platform().getHardwareID(handle.value);
}
QCoro::Task<int> ZantriSDK::getHeaderVersion(ZnCameraHandle handle) {
    return platform().getHeaderVersion(handle.value);
}
// The map is handed on as the back end read it; with the method channel back end a null answer
// arrives as an empty map.
QCoro::Task<EncodableMap> ZantriSDK::getBootdataHeaderV2(ZnCameraHandle handle) {
    return platform().getBootdataHeaderV2(handle.value);
}
QCoro::Task<EncodableMap> ZantriSDK::getBootdataHeaderV3(ZnCameraHandle handle) {
    return platform().getBootdataHeaderV3(handle.value);
}
QCoro::Task<QString> ZantriSDK::getOSPProfileConfig(ZnCameraHandle handle) {
    return platform().getOSPProfileConfig(handle.value);
}
QCoro::Task<int> ZantriSDK::getOSPProfileFlag(ZnCameraHandle handle) {
    return platform().getOSPProfileFlag(handle.value);
}
QCoro::Task<int> ZantriSDK::setOSPProfileFlag(ZnCameraHandle handle, int flag) {
    return platform().setOSPProfileFlag(handle.value, flag);
}
// The text is moved along to the back end, as the facade has no further use for its copy.
QCoro::Task<> ZantriSDK::loadProfileConfig(ZnCameraHandle handle, QString profileConfig) {
    return command(platform().loadProfileConfig(handle.value, std::move(profileConfig)),
                   "Failed to load profile config");
}
QCoro::Task<> ZantriSDK::activateProfileImageProcessing(ZnCameraHandle handle) {
    return command(platform().activateProfileImageProcessing(handle.value),
                   "Failed to activate profile image processing");
}
QCoro::Task<> ZantriSDK::setISPImageProcessing(ZnCameraHandle handle, int propertyId, int value) {
    return command(platform().setISPImageProcessing(handle.value, propertyId, value),
                   "Failed to set ISP image processing");
}
QCoro::Task<> ZantriSDK::setUVCImageProcessing(ZnCameraHandle handle, int propertyId, int value, int flag) {
    return command(platform().setUVCImageProcessing(handle.value, propertyId, value, flag),
                   "Failed to set UVC image processing");
}
// Keys and numbers come straight from the back end; a caller must allow for a key that is absent.
QCoro::Task<QMap<QString, int>> ZantriSDK::getISPImageProcessing(ZnCameraHandle handle, int propertyId) {
    return platform().getISPImageProcessing(handle.value, propertyId);
}
QCoro::Task<QMap<QString, int>> ZantriSDK::getUVCImageProcessing(ZnCameraHandle handle, int propertyId) {
    return platform().getUVCImageProcessing(handle.value, propertyId);
}
QCoro::Task<QMap<QString, int>> ZantriSDK::getISPImageProcessingRange(ZnCameraHandle handle, int propertyId) {
    return platform().getISPImageProcessingRange(handle.value, propertyId);
}
QCoro::Task<QMap<QString, int>> ZantriSDK::getUVCImageProcessingRange(ZnCameraHandle handle, int propertyId) {
    return platform().getUVCImageProcessingRange(handle.value, propertyId);
}
QCoro::Task<> ZantriSDK::setISPImageProcessingDefault(ZnCameraHandle handle) {
    return command(platform().setISPImageProcessingDefault(handle.value),
                   "Failed to set ISP ImageProcessing default");
}
// Like the other integer reads it returns the number untested, -2 for a null answer included.
QCoro::Task<int> ZantriSDK::getCurrentGain(ZnCameraHandle handle) {
    return platform().getCurrentGain(handle.value);
}
QCoro::Task<int> ZantriSDK::getCurrentExposure(ZnCameraHandle handle) {
    return platform().getCurrentExposure(handle.value);
}
QCoro::Task<> ZantriSDK::resetUVC(ZnCameraHandle handle) {
    return command(platform().resetUVC(handle.value), "Failed to reset UVC");
}
QCoro::Task<int> ZantriSDK::checkMcuType(ZnCameraHandle handle) {
    return platform().checkMcuType(handle.value);
}
QCoro::Task<EncodableMap> ZantriSDK::checkProduct(ZnCameraHandle handle) {
    return platform().checkProduct(handle.value);
}
// The SDK's answer is a result code, so 0 means yes. An answer of 0 gives true, while 1, or the -2
// that stands for null, gives false.
QCoro::Task<bool> ZantriSDK::isZantriCamera(ZnCameraHandle handle) {
    const int answer = co_await platform().isZantriCamera(handle.value);
    co_return answer == 0;
}
// The task lasts as long as the flash, and onProgress may be called until it ends. Whatever the
// callback captures must live that long.
QCoro::Task<> ZantriSDK::upgradeSensorFW(ZnCameraHandle handle, QString firmwarePath,
                                         ZnProgressCallback onProgress) {
    return command(platform().upgradeSensorFW(handle.value, std::move(firmwarePath), std::move(onProgress)),
                   "Failed to upgrade sensor firmware");
}
// target is passed through unchecked ahead of the path; the failure text names only the step and
// the code.
QCoro::Task<> ZantriSDK::upgradeFX3FW(ZnCameraHandle handle, int target, QString firmwarePath,
                                      ZnProgressCallback onProgress) {
    return command(
        platform().upgradeFX3FW(handle.value, target, std::move(firmwarePath), std::move(onProgress)),
        "Failed to upgrade FX3 firmware");
}
// Follows the same course as the other upgrades, and shares with them the method channel back
// end's rule of one upgrade per handle at a time.
QCoro::Task<> ZantriSDK::upgradeUSBFirmwareWithProgramMode(ZnCameraHandle handle, int target,
                                                           QString firmwarePath,
                                                           ZnProgressCallback onProgress) {
    return command(platform().upgradeUSBFirmwareWithProgramMode(handle.value, target, std::move(firmwarePath),
                                                                std::move(onProgress)),
                   "Failed to upgrade USB firmware with program mode");
}
// Not a command: the completion's own "result" entry stays in the map untested, and the caller has
// to look at it.
QCoro::Task<EncodableMap> ZantriSDK::runGmslMarginAlgo(ZnCameraHandle handle, int runParameter,
                                                       ZnProgressCallback onProgress) {
    return platform().runGmslMarginAlgo(handle.value, runParameter, std::move(onProgress));
}
// The map is kept in a local until the conversion is done, so the record is built from data that
// is still alive.
QCoro::Task<ZnImuIspu> ZantriSDK::getISPUData(ZnCameraHandle handle) {
    const EncodableMap map = co_await platform().getISPUData(handle.value);
    co_return ZnImuIspu::fromMap(map);
}
QCoro::Task<> ZantriSDK::enableIMUMode(ZnCameraHandle handle) {
    return command(platform().enableIMUMode(handle.value), "Failed to enable IMU mode");
}
QCoro::Task<> ZantriSDK::ap1302I2CWrite(ZnCameraHandle handle, int regAddr, int data) {
    return command(platform().ap1302I2CWrite(handle.value, regAddr, data),
                   "Failed to perform AP1302 I2C write");
}
// A register may hold any number, so a failed read cannot be told by its value; the method channel
// back end throws instead.
QCoro::Task<int> ZantriSDK::ap1302I2CRead(ZnCameraHandle handle, int regAddr) {
    return platform().ap1302I2CRead(handle.value, regAddr);
}
QCoro::Task<> ZantriSDK::sensorRegisterWrite(ZnCameraHandle handle, int sid, int addr, int data) {
    return command(platform().sensorRegisterWrite(handle.value, sid, addr, data),
                   "Failed to perform sensor register write");
}
// Fails by exception, as ap1302I2CRead does, and not through a special number.
QCoro::Task<int> ZantriSDK::sensorRegisterRead(ZnCameraHandle handle, int sid, int addr) {
    return platform().sensorRegisterRead(handle.value, sid, addr);
}
// dataLen and data travel side by side and are not compared here, so the caller must keep the
// length in step with the list.
QCoro::Task<> ZantriSDK::genericI2CWrite(ZnCameraHandle handle, int slvAddr, int regLen, int regAddr,
                                         int dataLen, QList<int> data) {
    return command(
        platform().genericI2CWrite(handle.value, slvAddr, regLen, regAddr, dataLen, std::move(data)),
        "Failed to perform generic I2C write");
}
QCoro::Task<QList<int>> ZantriSDK::genericI2CRead(ZnCameraHandle handle, int slvAddr, int regLen, int regAddr,
                                                  int dataLen) {
    return platform().genericI2CRead(handle.value, slvAddr, regLen, regAddr, dataLen);
}
// Takes no handle, as does resetActiveRoutes: neither call is directed at one camera.
QCoro::Task<> ZantriSDK::setYamlRoutes(QString yamlPath) {
    return command(platform().setYamlRoutes(std::move(yamlPath)), "Failed to set YAML routes");
}
QCoro::Task<> ZantriSDK::resetActiveRoutes() {
    return command(platform().resetActiveRoutes(), "Failed to reset active routes");
}
// The back end takes plain integers, so the enum is turned into its number first.
QCoro::Task<> ZantriSDK::setLogLevel(ZnLogLevel level) {
    return command(platform().setLogLevel(znValue(level)), "Failed to set log level");
}
QCoro::Task<QString> ZantriSDK::getZantriSDKVersion() { return platform().getZantriSDKVersion(); }

}  // namespace zv
