#pragma once

#include <map>
#include <memory>

#include "zantrisdk/pending_completion.h"
#include "zantrisdk/zantrisdk_channel.h"
#include "zantrisdk/zantrisdk_platform_interface.h"

namespace zv {

// The camera SDK over its method channel: encodes requests, decodes answers, keeps the state of
// the long operations (camera open, firmware flashing, link-margin runs) and handles the calls the
// native side makes back (onSdkLog, onProgressUpdate, onOperationComplete).
class MethodChannelZantriSDK final : public ZantriSDKPlatform {
public:
    static constexpr int kDefaultOpenTimeoutMs = 15000;
    static constexpr const char* kGmslProgressType = "gmsl_margin_progress";
    // The platform exception of a request the plug-in did not answer in time; its message names
    // the method and the limit, its details the method.
    static constexpr const char* kCallTimeoutCode = "SDK_CALL_TIMEOUT";

    // How long the bridge waits. A negative limit waits for ever.
    struct Limits {
        int openMs = kDefaultOpenTimeoutMs;  // the completion of a camera open, after its answer
        int answerMs = 5000;                 // the answer to every request (for a long operation: its start)
        int discoveryMs = 10000;             // the answer to discoverCameraDevices (a bus scan)
    };

    explicit MethodChannelZantriSDK(std::unique_ptr<ZantrisdkChannel> channel,
                                    int openTimeoutMs = kDefaultOpenTimeoutMs);
    MethodChannelZantriSDK(std::unique_ptr<ZantrisdkChannel> channel, Limits limits);
    ~MethodChannelZantriSDK() override;

    ZnSdkLogStream& sdkLogMessages() override;

    QCoro::Task<QStringList> discoverCameraDevices() override;
    QCoro::Task<int> initializeCameraDevice(int deviceIndex) override;
    QCoro::Task<int> openCamera(int handle) override;
    QCoro::Task<int> closeCamera(int handle) override;
    QCoro::Task<int> releaseCameraHandle(int handle) override;
    QCoro::Task<int> startStreaming(int handle) override;
    QCoro::Task<int> stopStreaming(int handle) override;
    QCoro::Task<int> setFormat(int handle, int formatIndex) override;
    QCoro::Task<QList<EncodableMap>> getFormatList(int handle) override;
    QCoro::Task<QString> getDeviceName(int handle) override;
    QCoro::Task<QString> getDeviceInterfaceType(int handle) override;
    QCoro::Task<int> getUSBDeviceSpeed(int handle) override;
    QCoro::Task<QString> getUSBFirmwareVersion(int handle) override;
    QCoro::Task<QString> getSensorFirmwareVersion(int handle) override;
    QCoro::Task<QString> getKROAFirmwareVersion(int handle) override;
    QCoro::Task<QString> getHardwareID(int handle) override;
    QCoro::Task<int> getHeaderVersion(int handle) override;
    QCoro::Task<EncodableMap> getBootdataHeaderV2(int handle) override;
    QCoro::Task<EncodableMap> getBootdataHeaderV3(int handle) override;
    QCoro::Task<QString> getOSPProfileConfig(int handle) override;
    QCoro::Task<int> getOSPProfileFlag(int handle) override;
    QCoro::Task<int> setOSPProfileFlag(int handle, int flag) override;
    QCoro::Task<int> loadProfileConfig(int handle, QString profileConfig) override;
    QCoro::Task<int> activateProfileImageProcessing(int handle) override;
    QCoro::Task<int> setISPImageProcessing(int handle, int propertyId, int value) override;
    QCoro::Task<int> setUVCImageProcessing(int handle, int propertyId, int value, int flag) override;
    QCoro::Task<QMap<QString, int>> getISPImageProcessing(int handle, int propertyId) override;
    QCoro::Task<QMap<QString, int>> getUVCImageProcessing(int handle, int propertyId) override;
    QCoro::Task<QMap<QString, int>> getISPImageProcessingRange(int handle, int propertyId) override;
    QCoro::Task<QMap<QString, int>> getUVCImageProcessingRange(int handle, int propertyId) override;
    QCoro::Task<int> setISPImageProcessingDefault(int handle) override;
    QCoro::Task<int> getCurrentGain(int handle) override;
    QCoro::Task<int> getCurrentExposure(int handle) override;
    QCoro::Task<int> resetUVC(int handle) override;
    QCoro::Task<int> checkMcuType(int handle) override;
    QCoro::Task<EncodableMap> checkProduct(int handle) override;
    QCoro::Task<int> isZantriCamera(int handle) override;
    QCoro::Task<int> upgradeSensorFW(int handle, QString firmwarePath,
                                     ZnProgressCallback onProgress) override;
    QCoro::Task<int> upgradeFX3FW(int handle, int target, QString firmwarePath,
                                  ZnProgressCallback onProgress) override;
    QCoro::Task<int> upgradeUSBFirmwareWithProgramMode(int handle, int target, QString firmwarePath,
                                                       ZnProgressCallback onProgress) override;
    QCoro::Task<EncodableMap> runGmslMarginAlgo(int handle, int runParameter,
                                                ZnProgressCallback onProgress) override;
    QCoro::Task<EncodableMap> getISPUData(int handle) override;
    QCoro::Task<int> enableIMUMode(int handle) override;
    QCoro::Task<int> ap1302I2CWrite(int handle, int regAddr, int data) override;
    QCoro::Task<int> ap1302I2CRead(int handle, int regAddr) override;
    QCoro::Task<int> sensorRegisterWrite(int handle, int sid, int addr, int data) override;
    QCoro::Task<int> sensorRegisterRead(int handle, int sid, int addr) override;
    QCoro::Task<int> genericI2CWrite(int handle, int slvAddr, int regLen, int regAddr, int dataLen,
                                     QList<int> data) override;
    QCoro::Task<QList<int>> genericI2CRead(int handle, int slvAddr, int regLen, int regAddr,
                                           int dataLen) override;
    QCoro::Task<int> setYamlRoutes(QString yamlPath) override;
    QCoro::Task<int> resetActiveRoutes() override;
    QCoro::Task<int> setLogLevel(int level) override;
    QCoro::Task<QString> getZantriSDKVersion() override;

    // What is pending right now, for diagnostics and tests.
    bool hasPendingOpen(int handle) const;
    bool hasPendingFirmwareOperation(int handle) const;
    bool hasPendingGmslRun(int handle) const;
    bool hasProgressRoute(int handle) const;
    bool hasProgressRoute(const QString& type) const;

    // Answers one call of the native side; throws (making the channel's error answer) when its
    // arguments are malformed, before changing anything.
    EncodableValue handleNativeCall(const embedder::MethodCall& call);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace zv
