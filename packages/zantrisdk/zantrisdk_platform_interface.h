/*
 * Defines the contract between the camera facade and whatever carries out its operations: an
 * abstract class of coroutines, plus static functions that hold the back end in use. A caller
 * fetches the back end, awaits the task an operation returns and reads the decoded answer from it.
 * Long operations also take a callback that reports progress before the task ends. Log lines
 * travel apart from the tasks, as signals of the stream from sdkLogMessages().
 */
#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "zantrisdk/zn_types.h"

namespace zv {

class ZantrisdkChannel;

// Broadcast of the SDK's own log lines; lines arriving while nobody is connected are dropped.
class ZnSdkLogStream : public QObject {
    Q_OBJECT
signals:
    // The argument type carries its namespace because moc records signal signatures as text, and
    // string-based connections match that text.
    void messageAdded(const zv::ZnSdkLogMessage& message);
};

using ZnProgressCallback = std::function<void(int progress)>;

// The replaceable back end of the camera SDK facade: one operation per channel method, the handle
// as a plain integer, answers decoded (missing answers already replaced by their defaults).
class ZantriSDKPlatform {
public:
    virtual ~ZantriSDKPlatform();

    // The back end in use. The first access creates the channel implementation over the channel
    // made by the bound factory (see setChannelFactory); throws StateError when none is bound.
    static ZantriSDKPlatform& instance();
    // Gives the caller a share in the back end, so it stays alive across a co_await even if
    // setInstance swaps it meanwhile. The plain reference from instance() gives no such share and
    // is valid only while something else owns the back end.
    static std::shared_ptr<ZantriSDKPlatform> sharedInstance();
    // Replaces the back end; it must have been constructed through this class.
    static void setInstance(std::shared_ptr<ZantriSDKPlatform> platform);
    // How the default back end reaches the plug-in (the application binds its plug-in host).
    static void setChannelFactory(std::function<std::unique_ptr<ZantrisdkChannel>()> factory);

    virtual ZnSdkLogStream& sdkLogMessages() = 0;

    virtual QCoro::Task<QStringList> discoverCameraDevices() = 0;
    // Takes a device index, while most other operations take a handle. Both are plain ints here,
    // so the compiler cannot catch a mix-up.
    virtual QCoro::Task<int> initializeCameraDevice(int deviceIndex) = 0;
    virtual QCoro::Task<int> openCamera(int handle) = 0;
    virtual QCoro::Task<int> closeCamera(int handle) = 0;
    virtual QCoro::Task<int> releaseCameraHandle(int handle) = 0;
    virtual QCoro::Task<int> startStreaming(int handle) = 0;
    virtual QCoro::Task<int> stopStreaming(int handle) = 0;
    virtual QCoro::Task<int> setFormat(int handle, int formatIndex) = 0;
    // Entries stay raw maps at this level; ZnFormat::fromMap is the decoder for a map with width,
    // height, framerate and format keys.
    virtual QCoro::Task<QList<EncodableMap>> getFormatList(int handle) = 0;
    virtual QCoro::Task<QString> getDeviceName(int handle) = 0;
    virtual QCoro::Task<QString> getDeviceInterfaceType(int handle) = 0;
    virtual QCoro::Task<int> getUSBDeviceSpeed(int handle) = 0;
    virtual QCoro::Task<QString> getUSBFirmwareVersion(int handle) = 0;
    virtual QCoro::Task<QString> getSensorFirmwareVersion(int handle) = 0;
    virtual QCoro::Task<QString> getKROAFirmwareVersion(int handle) = 0;
    virtual QCoro::Task<QString> getHardwareID(int handle) = 0;
    virtual QCoro::Task<int> getHeaderVersion(int handle) = 0;
    virtual QCoro::Task<EncodableMap> getBootdataHeaderV2(int handle) = 0;
    virtual QCoro::Task<EncodableMap> getBootdataHeaderV3(int handle) = 0;
    virtual QCoro::Task<QString> getOSPProfileConfig(int handle) = 0;
    virtual QCoro::Task<int> getOSPProfileFlag(int handle) = 0;
    virtual QCoro::Task<int> setOSPProfileFlag(int handle, int flag) = 0;
    // The text is taken by value, as are the strings, lists and callbacks further down: a
    // coroutine moves or copies such parameters into its frame, so they survive while the task is
    // suspended. A reference could outlive the caller's temporary.
    virtual QCoro::Task<int> loadProfileConfig(int handle, QString profileConfig) = 0;
    virtual QCoro::Task<int> activateProfileImageProcessing(int handle) = 0;
    virtual QCoro::Task<int> setISPImageProcessing(int handle, int propertyId, int value) = 0;
    virtual QCoro::Task<int> setUVCImageProcessing(int handle, int propertyId, int value, int flag) = 0;
    virtual QCoro::Task<QMap<QString, int>> getISPImageProcessing(int handle, int propertyId) = 0;
    virtual QCoro::Task<QMap<QString, int>> getUVCImageProcessing(int handle, int propertyId) = 0;
    virtual QCoro::Task<QMap<QString, int>> getISPImageProcessingRange(int handle, int propertyId) = 0;
    virtual QCoro::Task<QMap<QString, int>> getUVCImageProcessingRange(int handle, int propertyId) = 0;
    virtual QCoro::Task<int> setISPImageProcessingDefault(int handle) = 0;
    virtual QCoro::Task<int> getCurrentGain(int handle) = 0;
    virtual QCoro::Task<int> getCurrentExposure(int handle) = 0;
    virtual QCoro::Task<int> resetUVC(int handle) = 0;
    virtual QCoro::Task<int> checkMcuType(int handle) = 0;
    virtual QCoro::Task<EncodableMap> checkProduct(int handle) = 0;
    virtual QCoro::Task<int> isZantriCamera(int handle) = 0;
    virtual QCoro::Task<int> upgradeSensorFW(int handle, QString firmwarePath,
                                             ZnProgressCallback onProgress) = 0;
    virtual QCoro::Task<int> upgradeFX3FW(int handle, int target, QString firmwarePath,
                                          ZnProgressCallback onProgress) = 0;
    virtual QCoro::Task<int> upgradeUSBFirmwareWithProgramMode(int handle, int target, QString firmwarePath,
                                                               ZnProgressCallback onProgress) = 0;
    virtual QCoro::Task<EncodableMap> runGmslMarginAlgo(int handle, int runParameter,
                                                        ZnProgressCallback onProgress) = 0;
    virtual QCoro::Task<EncodableMap> getISPUData(int handle) = 0;
    virtual QCoro::Task<int> enableIMUMode(int handle) = 0;
    virtual QCoro::Task<int> ap1302I2CWrite(int handle, int regAddr, int data) = 0;
    virtual QCoro::Task<int> ap1302I2CRead(int handle, int regAddr) = 0;
    virtual QCoro::Task<int> sensorRegisterWrite(int handle, int sid, int addr, int data) = 0;
    virtual QCoro::Task<int> sensorRegisterRead(int handle, int sid, int addr) = 0;
    virtual QCoro::Task<int> genericI2CWrite(int handle, int slvAddr, int regLen, int regAddr, int dataLen,
                                             QList<int> data) = 0;
    virtual QCoro::Task<QList<int>> genericI2CRead(int handle, int slvAddr, int regLen, int regAddr,
                                                   int dataLen) = 0;
    virtual QCoro::Task<int> setYamlRoutes(QString yamlPath) = 0;
    virtual QCoro::Task<int> resetActiveRoutes() = 0;
    virtual QCoro::Task<int> setLogLevel(int level) = 0;
    virtual QCoro::Task<QString> getZantriSDKVersion() = 0;

protected:
    // Stores the address of kToken in token_, so a derived class carries the mark as soon as its
    // base part is built.
    ZantriSDKPlatform();

private:
    // Implementations register this token on construction; setInstance checks it.
    struct VerificationToken {};
    // Compared by address: the struct is empty, so the object token_ points to is all that counts.
    // The single definition in the .cpp gives the program one such address.
    static const VerificationToken kToken;
    const VerificationToken* token_;
};

}  // namespace zv
