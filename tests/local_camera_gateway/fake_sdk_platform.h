/*
 * Stands in for the camera SDK by writing one line of text per operation into calls and then
 * answering from public fields that a test sets beforehand. Operations are QCoro tasks, which
 * start running as soon as they are called, so the entry is in calls before the caller awaits
 * anything. Only discovery and the firmware flashes can suspend: they wait for a signal of gates,
 * which the test emits through releaseDiscoveries or finishFlash. A signal wakes only the tasks
 * already waiting, so the operation must be started before it is released. Suspended tasks read
 * members after they resume, so the fake has to outlive them.
 */
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "zantrisdk/zantrisdk_platform_interface.h"

namespace zv::test {

// Carries the two signals that suspended operations await through qCoro. They need a QObject with
// Q_OBJECT, so moc has to process this header for the signals to exist.
class FakeSdkSignals : public QObject {
    Q_OBJECT
signals:
    // Has no argument because a resumed discovery takes its outcome from the fields of the
    // platform, whereas flashFinished brings the outcome along.
    void discoveryReleased();
    void flashFinished(int result);
};

// Camera SDK back end for tests: records every call as "method(arg,arg)", answers defaults, and
// lets a test hold discovery and flash operations open until it releases them.
class FakeSdkPlatform final : public ZantriSDKPlatform {
public:
    // Handed out by reference from sdkLogMessages, so what a test does to this object reaches the
    // code that obtained the stream from there.
    ZnSdkLogStream logStream;
    FakeSdkSignals gates;
    // Entries stand in call order across all methods, so a test can compare the whole list to
    // check a sequence, or clear it to look at a later phase alone.
    QStringList calls;
    // Shared by the int operations that have no result field of their own. Setting it to 5 makes
    // closeCamera, getHeaderVersion and getCurrentGain all answer 5, so a test that needs
    // different answers has to change it between the calls.
    int intAnswer = 0;

    // Read when a discovery finishes, not when it starts. A test may therefore change the answer
    // while a discovery is held, and the held call returns the new list.
    QStringList discoveryAnswer;
    // When set, it wins over discoveryAnswer. It stays set after being thrown, so later
    // discoveries fail too until the test resets it.
    std::optional<PlatformException> discoveryError;
    // Looked at once, at the start of each discovery. Clearing it later does not wake a discovery
    // that already waits; that takes releaseDiscoveries.
    bool holdDiscovery = false;
    // Goes up before any wait or failure, so held and failed discoveries count as well. This lets
    // a test see whether overlapping requests reached the SDK once or several times.
    int discoveryCalls = 0;

    // Separate from intAnswer, as is openResult, so the steps of opening a camera can be given
    // results that differ from each other and from the later closeCamera.
    int initAnswer = 0;
    int openResult = 0;
    int setLogLevelResult = 0;
    // Gives setLogLevel a second way to end: an exception instead of the code in
    // setLogLevelResult. If both are set, the exception wins.
    std::optional<PlatformException> setLogLevelError;
    QList<EncodableMap> formatMaps;

    // The progress call-back of the latest flash; the operation ends at finishFlash.
    ZnProgressCallback flashProgress;
    // When it holds a value, a flash ends with it at once and needs no finishFlash. It is read
    // only as a flash starts, so setting it later does not end one that is already waiting.
    std::optional<int> immediateFlashResult;

    // Resumes every discovery waiting at this moment. With none waiting the emission is lost, and
    // a discovery held afterwards still needs its own release.
    void releaseDiscoveries() { emit gates.discoveryReleased(); }
    // Gives the same result to every flash that waits, whichever of the three upgrade methods
    // began it. Called before the upgrade, it has no effect on it.
    void finishFlash(int result) { emit gates.flashFinished(result); }

    // Returns the same stream each time and adds no entry to calls, so subscribing to the log does
    // not disturb a comparison of the recorded operations.
    ZnSdkLogStream& sdkLogMessages() override { return logStream; }

    // The order matters: record and count first, then wait, then choose between error and answer.
    // A test can thus see the call while it is held and decide its outcome just before the
    // release.
    QCoro::Task<QStringList> discoverCameraDevices() override {
        record(QStringLiteral("discoverCameraDevices"), {});
        ++discoveryCalls;
        if (holdDiscovery) co_await qCoro(&gates, &FakeSdkSignals::discoveryReleased);
        // Thrown inside the coroutine, so the exception is kept in the task and surfaces where the
        // caller awaits it, not at the call itself.
        if (discoveryError) throw *discoveryError;
        QStringList answer = discoveryAnswer;  // QCoro moves from a co_returned member
        co_return answer;
    }
    QCoro::Task<int> initializeCameraDevice(int deviceIndex) override {
        record(QStringLiteral("initializeCameraDevice"), QString::number(deviceIndex));
        co_return initAnswer;
    }
    QCoro::Task<int> openCamera(int handle) override {
        record(QStringLiteral("openCamera"), QString::number(handle));
        co_return openResult;
    }
    QCoro::Task<QList<EncodableMap>> getFormatList(int handle) override {
        record(QStringLiteral("getFormatList"), QString::number(handle));
        // Returns a copy for the same reason as in discoverCameraDevices: with the member in
        // co_return, a second call could find formatMaps emptied.
        QList<EncodableMap> maps = formatMaps;
        co_return maps;
    }
    // The level is recorded even when the call then fails, so a test can check which level was
    // attempted.
    QCoro::Task<int> setLogLevel(int level) override {
        record(QStringLiteral("setLogLevel"), QString::number(level));
        if (setLogLevelError) throw *setLogLevelError;
        co_return setLogLevelResult;
    }
    // An ordinary function, not a coroutine: it records, then passes on the task made by flash.
    // The two other upgrade methods work alike and differ only in the recorded text.
    QCoro::Task<int> upgradeSensorFW(int handle, QString firmwarePath,
                                     ZnProgressCallback onProgress) override {
        record(QStringLiteral("upgradeSensorFW"),
               QString::number(handle) + QStringLiteral(",") + firmwarePath);
        return flash(std::move(onProgress));
    }
    // The target stands between handle and path, so handle 4, target 1 and path fw.img give
    // "upgradeFX3FW(4,1,fw.img)".
    QCoro::Task<int> upgradeFX3FW(int handle, int target, QString firmwarePath,
                                  ZnProgressCallback onProgress) override {
        record(QStringLiteral("upgradeFX3FW"), QString::number(handle) + QStringLiteral(",") +
                                                   QString::number(target) + QStringLiteral(",") +
                                                   firmwarePath);
        return flash(std::move(onProgress));
    }
    QCoro::Task<int> upgradeUSBFirmwareWithProgramMode(int handle, int target, QString firmwarePath,
                                                       ZnProgressCallback onProgress) override {
        record(QStringLiteral("upgradeUSBFirmwareWithProgramMode"),
               QString::number(handle) + QStringLiteral(",") + QString::number(target) + QStringLiteral(",") +
                   firmwarePath);
        return flash(std::move(onProgress));
    }
    // The progress call-back is dropped and flashProgress stays untouched. The task completes at
    // once with a default-constructed map, so no progress can be simulated here.
    QCoro::Task<EncodableMap> runGmslMarginAlgo(int handle, int runParameter, ZnProgressCallback) override {
        record(QStringLiteral("runGmslMarginAlgo"),
               QString::number(handle) + QStringLiteral(",") + QString::number(runParameter));
        co_return {};
    }

    QCoro::Task<int> closeCamera(int handle) override {
        record(QStringLiteral("closeCamera"), QString::number(handle));
        co_return intAnswer;
    }
    QCoro::Task<int> releaseCameraHandle(int handle) override {
        record(QStringLiteral("releaseCameraHandle"), QString::number(handle));
        co_return intAnswer;
    }
    QCoro::Task<int> startStreaming(int handle) override {
        record(QStringLiteral("startStreaming"), QString::number(handle));
        co_return intAnswer;
    }
    QCoro::Task<int> stopStreaming(int handle) override {
        record(QStringLiteral("stopStreaming"), QString::number(handle));
        co_return intAnswer;
    }
    QCoro::Task<int> setFormat(int handle, int formatIndex) override {
        record(QStringLiteral("setFormat"),
               QString::number(handle) + QStringLiteral(",") + QString::number(formatIndex));
        co_return intAnswer;
    }
    // The text queries answer an empty string at once and have no field to change that; a test can
    // only check that they were called.
    QCoro::Task<QString> getDeviceName(int handle) override {
        record(QStringLiteral("getDeviceName"), QString::number(handle));
        co_return {};
    }
    QCoro::Task<QString> getDeviceInterfaceType(int handle) override {
        record(QStringLiteral("getDeviceInterfaceType"), QString::number(handle));
        co_return {};
    }
    QCoro::Task<int> getUSBDeviceSpeed(int handle) override {
        record(QStringLiteral("getUSBDeviceSpeed"), QString::number(handle));
        co_return intAnswer;
    }
    QCoro::Task<QString> getUSBFirmwareVersion(int handle) override {
        record(QStringLiteral("getUSBFirmwareVersion"), QString::number(handle));
        co_return {};
    }
    QCoro::Task<QString> getSensorFirmwareVersion(int handle) override {
        record(QStringLiteral("getSensorFirmwareVersion"), QString::number(handle));
        co_return {};
    }
    QCoro::Task<QString> getKROAFirmwareVersion(int handle) override {
        record(QStringLiteral("getKROAFirmwareVersion"), QString::number(handle));
        co_return {};
    }
    QCoro::Task<QString> getHardwareID(int handle) override {
        record(QStringLiteral("getHardwareID"), QString::number(handle));
        co_return {};
    }
    QCoro::Task<int> getHeaderVersion(int handle) override {
        record(QStringLiteral("getHeaderVersion"), QString::number(handle));
        co_return intAnswer;
    }
    QCoro::Task<EncodableMap> getBootdataHeaderV2(int handle) override {
        record(QStringLiteral("getBootdataHeaderV2"), QString::number(handle));
        co_return {};
    }
    QCoro::Task<EncodableMap> getBootdataHeaderV3(int handle) override {
        record(QStringLiteral("getBootdataHeaderV3"), QString::number(handle));
        co_return {};
    }
    QCoro::Task<QString> getOSPProfileConfig(int handle) override {
        record(QStringLiteral("getOSPProfileConfig"), QString::number(handle));
        co_return {};
    }
    QCoro::Task<int> getOSPProfileFlag(int handle) override {
        record(QStringLiteral("getOSPProfileFlag"), QString::number(handle));
        co_return intAnswer;
    }
    QCoro::Task<int> setOSPProfileFlag(int handle, int flag) override {
        record(QStringLiteral("setOSPProfileFlag"),
               QString::number(handle) + QStringLiteral(",") + QString::number(flag));
        co_return intAnswer;
    }
    QCoro::Task<int> loadProfileConfig(int handle, QString profileConfig) override {
        record(QStringLiteral("loadProfileConfig"),
               QString::number(handle) + QStringLiteral(",") + profileConfig);
        co_return intAnswer;
    }
    QCoro::Task<int> activateProfileImageProcessing(int handle) override {
        record(QStringLiteral("activateProfileImageProcessing"), QString::number(handle));
        co_return intAnswer;
    }
    QCoro::Task<int> setISPImageProcessing(int handle, int propertyId, int value) override {
        record(QStringLiteral("setISPImageProcessing"), QString::number(handle) + QStringLiteral(",") +
                                                            QString::number(propertyId) +
                                                            QStringLiteral(",") + QString::number(value));
        co_return intAnswer;
    }
    QCoro::Task<int> setUVCImageProcessing(int handle, int propertyId, int value, int flag) override {
        record(QStringLiteral("setUVCImageProcessing"), QString::number(handle) + QStringLiteral(",") +
                                                            QString::number(propertyId) +
                                                            QStringLiteral(",") + QString::number(value) +
                                                            QStringLiteral(",") + QString::number(flag));
        co_return intAnswer;
    }
    // Answers an empty map, so a caller that looks up a key finds none. The other three property
    // reads do the same.
    QCoro::Task<QMap<QString, int>> getISPImageProcessing(int handle, int propertyId) override {
        record(QStringLiteral("getISPImageProcessing"),
               QString::number(handle) + QStringLiteral(",") + QString::number(propertyId));
        co_return {};
    }
    QCoro::Task<QMap<QString, int>> getUVCImageProcessing(int handle, int propertyId) override {
        record(QStringLiteral("getUVCImageProcessing"),
               QString::number(handle) + QStringLiteral(",") + QString::number(propertyId));
        co_return {};
    }
    QCoro::Task<QMap<QString, int>> getISPImageProcessingRange(int handle, int propertyId) override {
        record(QStringLiteral("getISPImageProcessingRange"),
               QString::number(handle) + QStringLiteral(",") + QString::number(propertyId));
        co_return {};
    }
    QCoro::Task<QMap<QString, int>> getUVCImageProcessingRange(int handle, int propertyId) override {
        record(QStringLiteral("getUVCImageProcessingRange"),
               QString::number(handle) + QStringLiteral(",") + QString::number(propertyId));
        co_return {};
    }
    QCoro::Task<int> setISPImageProcessingDefault(int handle) override {
        record(QStringLiteral("setISPImageProcessingDefault"), QString::number(handle));
        co_return intAnswer;
    }
    QCoro::Task<int> getCurrentGain(int handle) override {
        record(QStringLiteral("getCurrentGain"), QString::number(handle));
        co_return intAnswer;
    }
    QCoro::Task<int> getCurrentExposure(int handle) override {
        record(QStringLiteral("getCurrentExposure"), QString::number(handle));
        co_return intAnswer;
    }
    QCoro::Task<int> resetUVC(int handle) override {
        record(QStringLiteral("resetUVC"), QString::number(handle));
        co_return intAnswer;
    }
    QCoro::Task<int> checkMcuType(int handle) override {
        record(QStringLiteral("checkMcuType"), QString::number(handle));
        co_return intAnswer;
    }
    QCoro::Task<EncodableMap> checkProduct(int handle) override {
        record(QStringLiteral("checkProduct"), QString::number(handle));
        co_return {};
    }
    QCoro::Task<int> isZantriCamera(int handle) override {
        record(QStringLiteral("isZantriCamera"), QString::number(handle));
        co_return intAnswer;
    }
    QCoro::Task<EncodableMap> getISPUData(int handle) override {
        record(QStringLiteral("getISPUData"), QString::number(handle));
        co_return {};
    }
    QCoro::Task<int> enableIMUMode(int handle) override {
        record(QStringLiteral("enableIMUMode"), QString::number(handle));
        co_return intAnswer;
    }
    // Numbers are recorded in decimal whatever their notation at the call: handle 1, register 0x10
    // and data 0xFF give "ap1302I2CWrite(1,16,255)".
    QCoro::Task<int> ap1302I2CWrite(int handle, int regAddr, int data) override {
        record(QStringLiteral("ap1302I2CWrite"), QString::number(handle) + QStringLiteral(",") +
                                                     QString::number(regAddr) + QStringLiteral(",") +
                                                     QString::number(data));
        co_return intAnswer;
    }
    QCoro::Task<int> ap1302I2CRead(int handle, int regAddr) override {
        record(QStringLiteral("ap1302I2CRead"),
               QString::number(handle) + QStringLiteral(",") + QString::number(regAddr));
        co_return intAnswer;
    }
    QCoro::Task<int> sensorRegisterWrite(int handle, int sid, int addr, int data) override {
        record(QStringLiteral("sensorRegisterWrite"),
               QString::number(handle) + QStringLiteral(",") + QString::number(sid) + QStringLiteral(",") +
                   QString::number(addr) + QStringLiteral(",") + QString::number(data));
        co_return intAnswer;
    }
    // Nothing written through sensorRegisterWrite is remembered; a read answers intAnswer whatever
    // the address.
    QCoro::Task<int> sensorRegisterRead(int handle, int sid, int addr) override {
        record(QStringLiteral("sensorRegisterRead"), QString::number(handle) + QStringLiteral(",") +
                                                         QString::number(sid) + QStringLiteral(",") +
                                                         QString::number(addr));
        co_return intAnswer;
    }
    // The length is recorded as passed and not compared with the size of data. Handle 3, address
    // 16, lengths 2 and 2, register 256 and data 1, 2 give "genericI2CWrite(3,16,2,256,2,[1 2])".
    QCoro::Task<int> genericI2CWrite(int handle, int slvAddr, int regLen, int regAddr, int dataLen,
                                     QList<int> data) override {
        record(QStringLiteral("genericI2CWrite"),
               QString::number(handle) + QStringLiteral(",") + QString::number(slvAddr) +
                   QStringLiteral(",") + QString::number(regLen) + QStringLiteral(",") +
                   QString::number(regAddr) + QStringLiteral(",") + QString::number(dataLen) +
                   QStringLiteral(",") + joinInts(data));
        co_return intAnswer;
    }
    QCoro::Task<QList<int>> genericI2CRead(int handle, int slvAddr, int regLen, int regAddr,
                                           int dataLen) override {
        record(QStringLiteral("genericI2CRead"),
               QString::number(handle) + QStringLiteral(",") + QString::number(slvAddr) +
                   QStringLiteral(",") + QString::number(regLen) + QStringLiteral(",") +
                   QString::number(regAddr) + QStringLiteral(",") + QString::number(dataLen));
        co_return {};
    }
    QCoro::Task<int> setYamlRoutes(QString yamlPath) override {
        record(QStringLiteral("setYamlRoutes"), yamlPath);
        co_return intAnswer;
    }
    // With no arguments the entry keeps its empty parentheses: "resetActiveRoutes()".
    QCoro::Task<int> resetActiveRoutes() override {
        record(QStringLiteral("resetActiveRoutes"), QString());
        co_return intAnswer;
    }
    QCoro::Task<QString> getZantriSDKVersion() override {
        record(QStringLiteral("getZantriSDKVersion"), QString());
        co_return {};
    }

private:
    // Separates with blanks inside brackets, so the list stays distinct from the comma-separated
    // arguments around it. An empty list gives "[]".
    static QString joinInts(const QList<int>& values) {
        QStringList parts;
        for (int v : values) parts.append(QString::number(v));
        return QStringLiteral("[") + parts.join(QLatin1Char(' ')) + QStringLiteral("]");
    }
    // Joins the text without escaping, so a comma within a path looks like an argument separator
    // in the entry.
    void record(const QString& method, const QString& args) {
        calls.append(method + QStringLiteral("(") + args + QStringLiteral(")"));
    }
    // Takes the call-back by value, so the coroutine frame owns it and nothing refers to the
    // caller's argument after a suspension.
    QCoro::Task<int> flash(ZnProgressCallback onProgress) {
        // Stored before the first possible wait, so a test can report progress as soon as the
        // upgrade call has returned its task. A later flash replaces it, and the end of a flash
        // does not clear it.
        flashProgress = std::move(onProgress);
        if (immediateFlashResult) co_return *immediateFlashResult;
        const int result = co_await qCoro(&gates, &FakeSdkSignals::flashFinished);
        co_return result;
    }
};

}  // namespace zv::test
